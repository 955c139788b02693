// App's relative relocations are linked packed (DT_RELR): a bitmap of the
// words to relocate instead of 24 bytes for each, which the loader reads
// whole at start. The C library reads them from version 2.36 on, and loads a
// library that has them only when it asks for them by the version
// GLIBC_ABI_DT_RELR; the linker we build with (lld 14) does not add that
// request, so this reference to the version's own symbol does.
__asm__(".symver qelPackedRelocationsVersion, GLIBC_ABI_DT_RELR@GLIBC_ABI_DT_RELR");
extern "C" const char qelPackedRelocationsVersion;

namespace {

[[gnu::used]] const char *const packedRelocationsRequest = &qelPackedRelocationsVersion;

} // namespace
