/*
 * Turns the text of an install manifest into an InstallManifest, or into a message that says what
 * is wrong and where. Control runs from load, which reads the file and checks its encoding,
 * through parse and the JSON parser to decode, which accepts an object or an array. The table
 * fieldSpecs drives both forms: it gives each field's name, type and array position, and
 * assignField does the type check and the store. The schema number is compared only after every
 * field has been decoded.
 */
#include "install_manifest.h"

#include <array>
#include <limits>

#include "fs_ops.h"
#include "json_reader.h"
#include "text_util.h"
#include "updater_constants.h"

namespace installer {

namespace {

// Selects the check in assignField and the type wording in its messages.
enum class FieldType {
    U32,
    U64,
    Text,
    TextList
};

// One row of the field table. The flag for required fields matters only to the object form, since
// the array form needs a value at every position.
struct FieldSpec
{
    std::string_view name;
    FieldType type;
    bool required;
};

// The fields in declaration order; the array form reads them by position.
constexpr std::array<FieldSpec, manifestArrayLength> fieldSpecs = {{
    {"schema", FieldType::U32, true},
    {"package_zip", FieldType::Text, true},
    {"package_sha256", FieldType::Text, true},
    {"signature", FieldType::Text, true},
    {"install_dir", FieldType::Text, true},
    {"exe_name", FieldType::Text, true},
    {"wait_processes", FieldType::TextList, true},
    {"to_build", FieldType::U64, true},
    {"from_build", FieldType::U64, false},
    {"updates_dir", FieldType::Text, true},
}};

// The switch has no default, which lets compilers warn when a new FieldType lacks its text.
std::string expectedName(FieldType type)
{
    switch (type) {
    case FieldType::U32:
        return "u32";
    case FieldType::U64:
        return "u64";
    case FieldType::Text:
        return "a string";
    case FieldType::TextList:
        return "a sequence of strings";
    }
    return "a value";
}

// Points at the first character of the offending value.
std::string at(const JsonValue &value)
{
    return " at " + describePosition(value.start);
}

// Stores one field's value; returns the fault text, empty on success.
std::string assignField(InstallManifest &manifest, const FieldSpec &spec, const JsonValue &value)
{
    switch (spec.type) {
    case FieldType::U32:
    case FieldType::U64: {
        // Numbers with a fraction or an exponent are refused even when whole, so neither 1.0 nor
        // 1e3 is accepted.
        if (value.kind != JsonValue::Kind::Number || !value.isInteger()) {
            return "invalid type: " + value.kindName() + ", expected " + expectedName(spec.type) + at(value);
        }
        // Handled before the conversion so that a negative number gets its own message; -0 is
        // refused as well.
        if (value.text.front() == '-') {
            return "invalid value: " + value.kindName() + ", expected " + expectedName(spec.type) + at(value);
        }
        // Empty when the number does not fit 64 bits. The limit then narrows U32 fields:
        // 4294967296 is out of range for schema but fine for to_build.
        const auto number = value.asUnsigned();
        const std::uint64_t limit = spec.type == FieldType::U32 ? std::numeric_limits<std::uint32_t>::max()
                                                                : std::numeric_limits<std::uint64_t>::max();
        if (!number || *number > limit) {
            return "number out of range for " + expectedName(spec.type) + at(value);
        }
        // Fields are matched by name and the last branch takes whatever remains, so a new numeric
        // field needs its own branch or it would land in from_build. The cast loses nothing,
        // because schema is a U32 field and was held to that limit.
        if (spec.name == "schema") {
            manifest.schema = static_cast<std::uint32_t>(*number);
        } else if (spec.name == "to_build") {
            manifest.to_build = *number;
        } else {
            manifest.from_build = *number;
        }
        return {};
    }
    case FieldType::Text: {
        if (value.kind != JsonValue::Kind::String) {
            return "invalid type: " + value.kindName() + ", expected a string" + at(value);
        }
        // As with the numbers, the final branch is the catch-all: a new text field without a
        // branch would overwrite updates_dir.
        std::string *target = nullptr;
        if (spec.name == "package_zip") {
            target = &manifest.package_zip;
        } else if (spec.name == "package_sha256") {
            target = &manifest.package_sha256;
        } else if (spec.name == "signature") {
            target = &manifest.signature;
        } else if (spec.name == "install_dir") {
            target = &manifest.install_dir;
        } else if (spec.name == "exe_name") {
            target = &manifest.exe_name;
        } else {
            target = &manifest.updates_dir;
        }
        *target = value.text;
        return {};
    }
    case FieldType::TextList: {
        if (value.kind != JsonValue::Kind::Array) {
            return "invalid type: " + value.kindName() + ", expected a sequence of strings" + at(value);
        }
        // A bad item leaves the list half filled, which does no harm because decode then drops the
        // whole manifest.
        manifest.wait_processes.clear();
        for (const JsonValue &item : value.items) {
            if (item.kind != JsonValue::Kind::String) {
                return "invalid type: " + item.kindName() + ", expected a string" + at(item);
            }
            manifest.wait_processes.push_back(item.text);
        }
        return {};
    }
    }
    return {};
}

// Builds the manifest from a parsed document and stops at the first fault. An absent from_build in
// the object form keeps its default of 0.
Result<InstallManifest> decode(const JsonValue &root)
{
    InstallManifest manifest;
    if (root.kind == JsonValue::Kind::Array) {
        // The length must match exactly, so the array form cannot leave out even the optional
        // from_build. The check also keeps the indexing below within both arrays.
        if (root.items.size() != manifestArrayLength) {
            return Result<InstallManifest>::failure("invalid length " + std::to_string(root.items.size())
                                                    + ", expected an array of " + std::to_string(manifestArrayLength)
                                                    + " values at " + describePosition(root.end));
        }
        for (std::size_t i = 0; i < manifestArrayLength; ++i) {
            const std::string fault = assignField(manifest, fieldSpecs[i], root.items[i]);
            if (!fault.empty()) {
                return Result<InstallManifest>::failure(fault);
            }
        }
        return manifest;
    }
    if (root.kind != JsonValue::Kind::Object) {
        return Result<InstallManifest>::failure("invalid type: " + root.kindName()
                                                + ", expected a manifest object or an array of "
                                                + std::to_string(manifestArrayLength) + " values" + at(root));
    }
    // Faults of present fields come in document order, missing fields after.
    for (const JsonMember &member : root.members) {
        // A key without a row in the table matches nothing and is ignored, so extra fields do not
        // break decoding. Repeated keys cannot get here, as the JSON parser refuses them.
        for (const FieldSpec &spec : fieldSpecs) {
            if (spec.name != member.key) {
                continue;
            }
            const std::string fault = assignField(manifest, spec, member.value);
            if (!fault.empty()) {
                return Result<InstallManifest>::failure(fault);
            }
        }
    }
    for (const FieldSpec &spec : fieldSpecs) {
        // Missing fields are reported in table order at the closing brace, since they have no
        // position of their own.
        if (spec.required && root.member(spec.name) == nullptr) {
            return Result<InstallManifest>::failure("missing field `" + std::string(spec.name) + "` at "
                                                    + describePosition(root.end));
        }
    }
    return manifest;
}

} // namespace

Result<InstallManifest> InstallManifest::parse(std::string_view text)
{
    const Result<JsonValue> json = parseJson(text);
    if (!json.ok()) {
        return Result<InstallManifest>::failure("parse manifest: " + json.error());
    }
    Result<InstallManifest> manifest = decode(json.value());
    if (!manifest.ok()) {
        return Result<InstallManifest>::failure("parse manifest: " + manifest.error());
    }
    // A manifest with another schema must still satisfy the field table to reach this message;
    // otherwise the field fault is reported first.
    if (manifest.value().schema != supportedManifestSchema) {
        return Result<InstallManifest>::failure("unsupported manifest schema "
                                                + std::to_string(manifest.value().schema));
    }
    return manifest;
}

Result<InstallManifest> InstallManifest::load(const std::string &path)
{
    // The limit bounds the memory used for an oversized file.
    const auto text = readWholeFile(path, maxManifestSize);
    if (!text.ok()) {
        return Result<InstallManifest>::failure("read manifest: " + text.error());
    }
    // parseJson checks the encoding again; doing it here reports the fault as one of reading
    // rather than parsing.
    if (!isValidUtf8(text.value())) {
        return Result<InstallManifest>::failure("read manifest: stream did not contain valid UTF-8");
    }
    return parse(text.value());
}

// Accepts a single path component, such as "App.app". Neither load nor parse applies this test, so
// it is up to the caller.
bool InstallManifest::exe_name_is_safe(std::string_view name)
{
    // Joined to a directory, either of these would name the directory itself.
    if (name.empty() || name == ".") {
        return false;
    }
    if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos) {
        return false;
    }
    // Stricter than refusing ".." alone: a name such as "a..b" is turned down too.
    if (name.find("..") != std::string_view::npos) {
        return false;
    }
    // A NUL byte would end the name early in every system call.
    return name.find('\0') == std::string_view::npos;
}

} // namespace installer
