#pragma once

namespace faultbay {

// True while the calling thread holds the loader's lock, as it does in DllMain.
bool IsThreadInLoaderLock();

}  // namespace faultbay
