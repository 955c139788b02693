/*
 * Defines the provider through which views watch a running profile download.
 */
#include "profile_download.h"

using namespace Qt::StringLiterals;

namespace providers {

const SliceProvider<ProfileDownload> profileDownloadProvider{u"profileDownloadProvider"_s};

} // namespace providers
