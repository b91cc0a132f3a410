// Loading libasound by its soname and binding the sink's calls.
#include "sound/alsa_library.hpp"

#include <dlfcn.h>

#include <cstring>
#include <optional>

namespace mirelka::sound {

namespace {

// The library's ABI name: the same on every system that ships ALSA's library.
constexpr const char* kLibraryName = "libasound.so.2";

// Binds `name` into `function`; false when the library lacks it. dlsym hands back an object
// pointer; its bytes are the function's address on every platform with dlopen.
template <typename Function>
bool Bind(void* library, const char* name, Function& function) {
  void* symbol = dlsym(library, name);
  if (symbol == nullptr) return false;
  static_assert(sizeof(function) == sizeof(symbol));
  std::memcpy(&function, &symbol, sizeof(function));
  return true;
}

std::optional<AlsaLibrary> Load() {
  // Kept loaded for the rest of the run: the player thread may use it until the end.
  void* library = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return std::nullopt;
  AlsaLibrary alsa;
  const bool bound =
      Bind(library, "snd_lib_error_set_handler", alsa.lib_error_set_handler) &&
      Bind(library, "snd_pcm_open", alsa.pcm_open) &&
      Bind(library, "snd_pcm_close", alsa.pcm_close) &&
      Bind(library, "snd_pcm_nonblock", alsa.pcm_nonblock) &&
      Bind(library, "snd_pcm_hw_params_malloc", alsa.hw_params_malloc) &&
      Bind(library, "snd_pcm_hw_params_free", alsa.hw_params_free) &&
      Bind(library, "snd_pcm_hw_params_any", alsa.hw_params_any) &&
      Bind(library, "snd_pcm_hw_params_set_access", alsa.hw_params_set_access) &&
      Bind(library, "snd_pcm_hw_params_set_format", alsa.hw_params_set_format) &&
      Bind(library, "snd_pcm_hw_params_set_channels_near", alsa.hw_params_set_channels_near) &&
      Bind(library, "snd_pcm_hw_params_set_rate_near", alsa.hw_params_set_rate_near) &&
      Bind(library, "snd_pcm_hw_params_set_buffer_time_near",
           alsa.hw_params_set_buffer_time_near) &&
      Bind(library, "snd_pcm_hw_params_set_period_time_near",
           alsa.hw_params_set_period_time_near) &&
      Bind(library, "snd_pcm_hw_params", alsa.hw_params) &&
      Bind(library, "snd_pcm_hw_params_get_period_size", alsa.hw_params_get_period_size) &&
      Bind(library, "snd_pcm_hw_params_get_buffer_size", alsa.hw_params_get_buffer_size) &&
      Bind(library, "snd_pcm_sw_params_malloc", alsa.sw_params_malloc) &&
      Bind(library, "snd_pcm_sw_params_free", alsa.sw_params_free) &&
      Bind(library, "snd_pcm_sw_params_current", alsa.sw_params_current) &&
      Bind(library, "snd_pcm_sw_params_set_start_threshold", alsa.sw_params_set_start_threshold) &&
      Bind(library, "snd_pcm_sw_params_set_avail_min", alsa.sw_params_set_avail_min) &&
      Bind(library, "snd_pcm_sw_params", alsa.sw_params) &&
      Bind(library, "snd_pcm_writei", alsa.pcm_writei) &&
      Bind(library, "snd_pcm_wait", alsa.pcm_wait) &&
      Bind(library, "snd_pcm_recover", alsa.pcm_recover) &&
      Bind(library, "snd_pcm_drop", alsa.pcm_drop) &&
      Bind(library, "snd_pcm_drain", alsa.pcm_drain);
  if (!bound) {
    dlclose(library);
    return std::nullopt;
  }
  return alsa;
}

}  // namespace

const AlsaLibrary* LoadAlsaLibrary() {
  static const std::optional<AlsaLibrary> library = Load();
  return library ? &*library : nullptr;
}

}  // namespace mirelka::sound
