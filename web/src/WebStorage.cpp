/*
 * Hands the data folder's path to the page, whose script does the syncing.
 */
#include "web/src/WebStorage.h"

#include <emscripten.h>

namespace web {

namespace {
// Without the page's hook this does nothing; `folder` arrives as a heap address, hence
// UTF8ToString.
EM_JS(void, sightline_storage_sync, (const char* folder), {
  if (Module.sightlineStorageSync) Module.sightlineStorageSync(UTF8ToString(folder));
});
}  // namespace

WebStorage::WebStorage(std::filesystem::path folder) : folder_(std::move(folder)) {}

void WebStorage::syncIfChanged() {
  sightline_storage_sync(folder_.c_str());
}

}  // namespace web
