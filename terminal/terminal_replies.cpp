// Picking the replies to the start-up queries out of the terminal's bytes.
#include "terminal/terminal_replies.hpp"

#include <vector>

#include "console/control_codes.hpp"

namespace mirelka::terminal {

namespace {

constexpr char kEsc = static_cast<char>(console::control::kEsc);
// The longest answer held: a capability answer with its value. A longer DCS string is no
// key either; it is dropped.
constexpr std::size_t kLongestCsi = 32;
constexpr std::size_t kLongestDcs = 256;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The numbers of a parameter text ("12;34"), an empty one as -1; ':' separates too.
std::vector<std::string> Fields(std::string_view text) {
  std::vector<std::string> fields(1);
  for (const char c : text) {
    if (c == ';' || c == ':') {
      fields.emplace_back();
    } else {
      fields.back().push_back(c);
    }
  }
  return fields;
}

int Number(const std::string& field) {
  if (field.empty() || field.size() > 4) return -1;
  int value = 0;
  for (const char c : field) {
    if (!IsDigit(c)) return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

bool SameHex(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'F' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

void StartupReplies::Feed(std::string_view bytes, std::string& passed) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (done_ && held_.empty()) {
      passed.append(bytes.substr(i));
      return;
    }
    Byte(bytes[i], passed);
  }
}

void StartupReplies::Release(std::string& passed) {
  passed += held_;
  held_.clear();
}

// ESC [, then an optional '?', parameters (digits and ';'), an optional '$', a final.
StartupReplies::Match StartupReplies::MatchCsi() const {
  std::size_t i = 2;
  if (i < held_.size() && held_[i] == '?') ++i;
  while (i < held_.size() && (IsDigit(held_[i]) || held_[i] == ';')) ++i;
  if (i < held_.size() && held_[i] == '$') ++i;
  if (i == held_.size()) return held_.size() > kLongestCsi ? Match::kNo : Match::kPartial;
  if (i + 1 != held_.size()) return Match::kNo;
  const char final = held_[i];
  const bool query = held_[2] == '?';
  const bool dollar = held_[i - 1] == '$';
  const std::vector<std::string> p =
      Fields(std::string_view(held_).substr(query ? 3 : 2, i - (query ? 3 : 2) - (dollar ? 1 : 0)));
  if (final == 'c' && query && !dollar) return Match::kFull;
  if (final == 'R' && !query && !dollar && !PositionSeen() && p.size() == 2 && Number(p[0]) >= 0 &&
      Number(p[1]) >= 0) {
    return Match::kFull;
  }
  if (final == 'y' && query && dollar && !PositionSeen() && p.size() == 2 && p[0] == "25" &&
      Number(p[1]) >= 0) {
    return Match::kFull;
  }
  return Match::kNo;
}

// ESC P, anything, ESC \.
StartupReplies::Match StartupReplies::MatchDcs() const {
  const std::size_t n = held_.size();
  if (n >= 4 && held_[n - 2] == kEsc && held_[n - 1] == '\\') return Match::kFull;
  // An Esc inside ends the string only with the backslash after it.
  if (n >= 4 && held_[n - 2] == kEsc) return Match::kNo;
  return Match::kPartial;
}

void StartupReplies::Byte(char byte, std::string& passed) {
  if (skipping_) {
    // The rest of a runaway string, up to its end (ESC \).
    if (skip_esc_ && byte == '\\') skipping_ = false;
    skip_esc_ = byte == kEsc;
    return;
  }
  if (held_.empty()) {
    if (byte == kEsc) {
      held_.push_back(byte);
    } else {
      passed.push_back(byte);
    }
    return;
  }
  held_.push_back(byte);
  Match match = Match::kNo;
  if (held_.size() == 2) {
    match = byte == '[' || byte == 'P' ? Match::kPartial : Match::kNo;
  } else if (held_[1] == '[') {
    match = MatchCsi();
  } else {
    match = MatchDcs();
    if (match == Match::kPartial && held_.size() > kLongestDcs) {
      // A runaway string: no key, and no answer of ours.
      skip_esc_ = held_.back() == kEsc;
      skipping_ = true;
      held_.clear();
      return;
    }
    if (match == Match::kNo) {
      // An Esc inside that did not end the string begins what comes next.
      held_.resize(held_.size() - 2);
      passed += held_;
      held_.clear();
      Byte(kEsc, passed);
      Byte(byte, passed);
      return;
    }
  }
  if (match == Match::kFull) {
    if (held_[1] == '[') {
      TakeCsi();
    } else {
      TakeDcs();
    }
    held_.clear();
  } else if (match == Match::kNo) {
    // Not an answer: a key's sequence. An Esc that broke it off may begin the next one.
    held_.pop_back();
    passed += held_;
    held_.clear();
    Byte(byte, passed);
  }
}

void StartupReplies::TakeCsi() {
  const char final = held_.back();
  if (final == 'c') {
    done_ = true;
    return;
  }
  const bool query = held_[2] == '?';
  std::string_view params = std::string_view(held_).substr(query ? 3 : 2);
  params.remove_suffix(final == 'y' ? 2 : 1);
  const std::vector<std::string> p = Fields(params);
  if (final == 'y') {
    // 1 and 3 mean set (shown), 2 and 4 reset (hidden); 0 means the mode is unknown.
    const int state = Number(p[1]);
    if (state == 1 || state == 3) visible_ = true;
    if (state == 2 || state == 4) visible_ = false;
    return;
  }
  const int row = Number(p[0]);
  const int column = Number(p[1]);
  if (row < 1 || column < 1) return;
  row_ = row;
  column_ = column;
}

void StartupReplies::TakeDcs() {
  std::string_view body = std::string_view(held_).substr(2, held_.size() - 4);
  if (body.starts_with("1+r")) {
    // XTGETTCAP: name=value pairs in hex; RGB and Tc each say 24-bit colour.
    for (const std::string& item : Fields(body.substr(3))) {
      const std::string_view name = std::string_view(item).substr(0, item.find('='));
      if (SameHex(name, "524742") || SameHex(name, "5463")) direct_colour_ = true;
    }
  } else if (body.starts_with("1$r") && body.ends_with("m")) {
    // The rendition as the terminal keeps it; the colour must come back unchanged
    // (48;2;1;2;3, or 48:2::1:2:3 with an empty colour space).
    body.remove_prefix(3);
    body.remove_suffix(1);
    const std::vector<std::string> p = Fields(body);
    for (std::size_t i = 0; i + 4 < p.size(); ++i) {
      if (p[i] != "48" || p[i + 1] != "2") continue;
      std::size_t j = i + 2;
      if (p[j].empty() && j + 3 < p.size()) ++j;
      if (p[j] == "1" && p[j + 1] == "2" && p[j + 2] == "3") direct_colour_ = true;
    }
  }
}

}  // namespace mirelka::terminal
