// The sound device through ALSA, with silence as the fallback for the rest of the run. The
// library itself is loaded at the first tone (alsa_library.hpp).
//
// Every ALSA call is made on the player's thread. Interrupt, which comes from the
// program's thread, drops the device's buffer itself only while the player thread is
// outside ALSA; otherwise it leaves the drop to that thread, which makes it as soon as
// its call returns (a write waits for at most about one period). So no two threads ever
// use the device at once, whatever locking the ALSA build has.
#include "sound/alsa_sink.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "sound/alsa_library.hpp"
#include "sound/cycles_to_duration.hpp"
#include "sound/silent_sink.hpp"
#include "sound/tone_sink.hpp"

namespace mirelka::sound {

namespace {

constexpr const char* kDeviceName = "default";
constexpr unsigned kWantedRate = 48000;
constexpr unsigned kBufferMicroseconds = 50000;  // what may still sound after a write
constexpr unsigned kPeriodMicroseconds = 10000;  // one write, and the latency of a cut
constexpr int kWaitMilliseconds = 100;
// A square wave is loud: about a fifth of full scale.
constexpr std::int64_t kAmplitude = 6000;

// ALSA reports its errors on stderr by default, which is the terminal here.
void QuietAlsa(const char* /*file*/, int /*line*/, const char* /*function*/, int /*err*/,
               const char* /*fmt*/, ...) {}

void SilenceAlsaReports(const AlsaLibrary& alsa) {
  static std::once_flag once;
  std::call_once(once, [&alsa] { alsa.lib_error_set_handler(QuietAlsa); });
}

using Clock = SilentToneSink::Clock;
using Duration = Clock::duration;

// The device: opened on demand, closed by Finish.
class AlsaOutput {
 public:
  AlsaOutput() = default;
  AlsaOutput(const AlsaOutput&) = delete;
  AlsaOutput& operator=(const AlsaOutput&) = delete;
  ~AlsaOutput() { Close(); }

  // Opens and sets up the device; false when there is none to be had.
  bool Open();
  bool IsOpen() const { return pcm_ != nullptr; }  // player thread only
  // How much sound the device may hold once a write has returned.
  Duration BufferTime() const { return buffer_time_; }
  // Sounds the tone; false when the device failed (it is then closed), true when the tone
  // was handed on in full or cut.
  bool Sound(const console::Tone& tone);
  // Lets what was written play out (unless cut) and closes the device; clears a cut.
  void Finish();
  void Interrupt();

 private:
  enum class Written { kAll, kCut, kFailed };
  bool Configure(snd_pcm_t* pcm);
  // Brackets one ALSA call on the player thread; both say false once a cut is due.
  bool BeginCall();
  bool EndCall();
  Written WriteChunk(snd_pcm_uframes_t frames);
  void FillChunk(snd_pcm_uframes_t frames);
  void Close();

  const AlsaLibrary* alsa_ = nullptr;  // loaded by the first Open; set whenever pcm_ is
  std::mutex mutex_;                   // guards pcm_ (its value), in_call_, cut_, drop_due_
  snd_pcm_t* pcm_ = nullptr;
  bool in_call_ = false;   // the player thread is inside an ALSA call
  bool cut_ = false;       // interrupted; sticks until Finish
  bool drop_due_ = false;  // Interrupt came during a call: drop when it returns

  // Set up by Open, then used by the player thread only.
  unsigned rate_ = 0;
  unsigned channels_ = 1;
  snd_pcm_uframes_t chunk_frames_ = 0;
  Duration buffer_time_{};
  std::vector<std::int16_t> chunk_;
  // The wave runs on across tones. Phase is kept in units of 1/(2 * rate) clock cycle, so
  // that both a half period (period * rate) and one frame (2 * 1193182) are whole numbers.
  std::uint64_t phase_ = 0;
  std::uint32_t period_ = 0;      // of the tone sounded last
  std::uint64_t frame_rest_ = 0;  // cycles * rate left over from the last tone's frames
  // During one tone.
  std::uint64_t wave_length_ = 0;
  std::uint64_t wave_high_ = 0;
};

bool AlsaOutput::Open() {
  // The library is loaded here, at the first tone, and stays for the run.
  alsa_ = LoadAlsaLibrary();
  if (alsa_ == nullptr) return false;
  SilenceAlsaReports(*alsa_);
  snd_pcm_t* pcm = nullptr;
  // Non-blocking for the open, so that a busy device cannot hang it.
  if (alsa_->pcm_open(&pcm, kDeviceName, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
    return false;
  }
  bool ready = false;
  try {
    ready = Configure(pcm);
  } catch (const std::bad_alloc&) {
  }
  if (!ready) {
    alsa_->pcm_close(pcm);
    return false;
  }
  phase_ = 0;
  period_ = 0;
  frame_rest_ = 0;
  const std::lock_guard lock(mutex_);
  pcm_ = pcm;
  return true;
}

bool AlsaOutput::Configure(snd_pcm_t* pcm) {
  snd_pcm_hw_params_t* hw = nullptr;
  if (alsa_->hw_params_malloc(&hw) < 0) return false;
  const std::unique_ptr<snd_pcm_hw_params_t, void (*)(snd_pcm_hw_params_t*)> hw_owner(
      hw, alsa_->hw_params_free);
  unsigned channels = 1;
  unsigned rate = kWantedRate;
  unsigned buffer_time = kBufferMicroseconds;
  unsigned period_time = kPeriodMicroseconds;
  snd_pcm_uframes_t period = 0;
  snd_pcm_uframes_t buffer = 0;
  if (alsa_->hw_params_any(pcm, hw) < 0 ||
      alsa_->hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
      alsa_->hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16) < 0 ||
      alsa_->hw_params_set_channels_near(pcm, hw, &channels) < 0 ||
      alsa_->hw_params_set_rate_near(pcm, hw, &rate, nullptr) < 0 ||
      alsa_->hw_params_set_buffer_time_near(pcm, hw, &buffer_time, nullptr) < 0 ||
      alsa_->hw_params_set_period_time_near(pcm, hw, &period_time, nullptr) < 0 ||
      alsa_->hw_params(pcm, hw) < 0 || alsa_->hw_params_get_period_size(hw, &period, nullptr) < 0 ||
      alsa_->hw_params_get_buffer_size(hw, &buffer) < 0) {
    return false;
  }
  if (channels == 0 || rate == 0 || period == 0 || buffer == 0) return false;

  snd_pcm_sw_params_t* sw = nullptr;
  if (alsa_->sw_params_malloc(&sw) < 0) return false;
  const std::unique_ptr<snd_pcm_sw_params_t, void (*)(snd_pcm_sw_params_t*)> sw_owner(
      sw, alsa_->sw_params_free);
  // Start with the first frame: a tone shorter than the buffer must not wait for more.
  if (alsa_->sw_params_current(pcm, sw) < 0 ||
      alsa_->sw_params_set_start_threshold(pcm, sw, 1) < 0 ||
      alsa_->sw_params_set_avail_min(pcm, sw, period) < 0 || alsa_->sw_params(pcm, sw) < 0) {
    return false;
  }
  // From here on writes block until the device has room.
  if (alsa_->pcm_nonblock(pcm, 0) < 0) return false;

  rate_ = rate;
  channels_ = channels;
  chunk_frames_ = period;
  buffer_time_ = CyclesToDuration(buffer, rate, Rounding::kDown);
  chunk_.assign(static_cast<std::size_t>(period) * channels, 0);
  return true;
}

bool AlsaOutput::BeginCall() {
  const std::lock_guard lock(mutex_);
  if (cut_) return false;
  in_call_ = true;
  return true;
}

bool AlsaOutput::EndCall() {
  const std::lock_guard lock(mutex_);
  in_call_ = false;
  if (drop_due_) {
    drop_due_ = false;
    alsa_->pcm_drop(pcm_);
  }
  return !cut_;
}

void AlsaOutput::Interrupt() {
  const std::lock_guard lock(mutex_);
  cut_ = true;
  if (pcm_ == nullptr) return;
  if (in_call_) {
    drop_due_ = true;
  } else {
    alsa_->pcm_drop(pcm_);
  }
}

void AlsaOutput::FillChunk(snd_pcm_uframes_t frames) {
  // Each sample is the wave averaged over its frame, which keeps high pitches from
  // folding back into loud false notes. high(x) is the time the wave is high in [0, x).
  constexpr std::uint64_t kStep = 2ULL * console::kClockHz;
  const auto high = [this](std::uint64_t x) {
    return x / wave_length_ * wave_high_ + std::min(x % wave_length_, wave_high_);
  };
  std::int16_t* out = chunk_.data();
  for (snd_pcm_uframes_t i = 0; i < frames; ++i) {
    const auto on = static_cast<std::int64_t>(high(phase_ + kStep) - high(phase_));
    const auto sample =
        static_cast<std::int16_t>(kAmplitude * (2 * on - static_cast<std::int64_t>(kStep)) /
                                  static_cast<std::int64_t>(kStep));
    for (unsigned c = 0; c < channels_; ++c) *out++ = sample;
    phase_ = (phase_ + kStep) % wave_length_;
  }
}

AlsaOutput::Written AlsaOutput::WriteChunk(snd_pcm_uframes_t frames) {
  const std::int16_t* data = chunk_.data();
  while (frames > 0) {
    if (!BeginCall()) return Written::kCut;
    snd_pcm_sframes_t done = alsa_->pcm_writei(pcm_, data, frames);
    if (done == -EAGAIN) {
      // Not expected with blocking writes; wait for room rather than try again at once.
      alsa_->pcm_wait(pcm_, kWaitMilliseconds);
      done = 0;
    } else if (done < 0) {
      // An underrun (the queue ran dry for a moment) or a suspend: set the device up
      // again and go on; anything else ends the device for this run.
      if (alsa_->pcm_recover(pcm_, static_cast<int>(done), 1) < 0) {
        EndCall();
        return Written::kFailed;
      }
      done = 0;
    }
    if (!EndCall()) return Written::kCut;
    const auto written = static_cast<snd_pcm_uframes_t>(done);
    data += written * channels_;
    frames -= written;
  }
  return Written::kAll;
}

bool AlsaOutput::Sound(const console::Tone& tone) {
  // A new pitch takes up the wave where the last one left it, at the same point of its
  // period, so that the change makes no click.
  if (period_ != 0 && period_ != tone.period) phase_ = phase_ * tone.period / period_;
  period_ = tone.period;
  wave_high_ = std::uint64_t{tone.period} * rate_;
  wave_length_ = 2 * wave_high_;
  // The tone's frames: length * 2048 / 1193182 s at the device's rate, with the remainder
  // carried on, so that a row of tones keeps exact time.
  const std::uint64_t scaled =
      frame_rest_ + std::uint64_t{tone.length} * console::kCyclesPer32ndTick * rate_;
  std::uint64_t left = scaled / console::kClockHz;
  frame_rest_ = scaled % console::kClockHz;
  while (left > 0) {
    const auto frames =
        static_cast<snd_pcm_uframes_t>(std::min<std::uint64_t>(left, chunk_frames_));
    FillChunk(frames);
    switch (WriteChunk(frames)) {
      case Written::kAll:
        left -= frames;
        break;
      case Written::kCut:
        return true;
      case Written::kFailed:
        Close();
        return false;
    }
  }
  return true;
}

void AlsaOutput::Finish() {
  if (pcm_ != nullptr && BeginCall()) {
    alsa_->pcm_drain(pcm_);
    EndCall();
  }
  Close();
}

void AlsaOutput::Close() {
  const std::lock_guard lock(mutex_);
  if (pcm_ != nullptr) alsa_->pcm_close(pcm_);  // drops what is left
  pcm_ = nullptr;
  cut_ = false;
  drop_due_ = false;
}

// Tries the device at the first tone (never before, so that start-up cannot wait on it)
// and again after each Finish; from the first failure on nobody can hear the tones, and
// they are dropped at once: silence takes no time.
//
// While the device plays, tones keep their time on the steady clock as well: a device
// without a clock of its own (the null device, a file) takes every sample at once, and is
// let run at most its buffer ahead. A real device is never ahead, so this waits (almost)
// never and adds no gap.
class AlsaToneSink final : public ToneSink {
 public:
  void Sound(const console::Tone& tone) override {
    if (!Silent() && !device_.IsOpen() && !device_.Open()) GiveUp();
    if (Silent()) return;
    heard_by_ = clock_.Plan(ToneDuration(tone));
    if (device_.Sound(tone)) {
      clock_.WaitUntil(heard_by_ - device_.BufferTime());
      return;
    }
    GiveUp();  // the device failed: the rest of the tone is dropped with it
  }
  void Finish() override {
    device_.Finish();
    if (!Silent()) clock_.WaitUntil(heard_by_);  // what the device still held, unless cut
    clock_.Finish();
  }
  void Interrupt() override {
    device_.Interrupt();
    clock_.Interrupt();
  }
  bool Silent() const override { return silent_.load(); }

 private:
  void GiveUp() { silent_ = true; }

  std::atomic<bool> silent_{false};  // set once, by the player thread; read by others too
  Clock::time_point heard_by_{};     // player thread only
  AlsaOutput device_;
  SilentToneSink clock_;  // the tones' time
};

}  // namespace

std::unique_ptr<ToneSink> OpenAlsaToneSink() { return std::make_unique<AlsaToneSink>(); }

}  // namespace mirelka::sound
