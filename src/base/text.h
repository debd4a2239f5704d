// The program's counted text: single-byte characters with a declared capacity.
// Whatever would pass the capacity is cut off, never stored beyond it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

template <std::size_t Capacity = 255>
class BasicText {
 public:
  static constexpr std::size_t kCapacity = Capacity;

  BasicText() = default;
  BasicText(std::string_view s) { Assign(s); }  // NOLINT: texts convert like literals
  BasicText(const char* s) { Assign(s); }       // NOLINT

  BasicText& operator=(std::string_view s) { Assign(s); return *this; }
  BasicText& operator=(const char* s) { Assign(s); return *this; }

  void Assign(std::string_view s) { text_.assign(s.substr(0, Capacity)); }
  void Append(std::string_view s) {
    std::size_t room = Capacity - text_.size();
    text_.append(s.substr(0, room));
  }
  void Append(char c) {
    if (text_.size() < Capacity) text_.push_back(c);
  }
  BasicText& operator+=(std::string_view s) { Append(s); return *this; }
  BasicText& operator+=(char c) { Append(c); return *this; }

  // Deletes count characters from position pos (0-based).
  void Erase(std::size_t pos, std::size_t count) { text_.erase(pos, count); }
  void Truncate(std::size_t length) {
    if (length < text_.size()) text_.resize(length);
  }
  void Clear() { text_.clear(); }

  std::size_t size() const { return text_.size(); }
  bool empty() const { return text_.empty(); }
  char operator[](std::size_t i) const { return text_[i]; }
  char& operator[](std::size_t i) { return text_[i]; }
  char front() const { return text_.front(); }
  char back() const { return text_.back(); }
  std::string_view view() const { return text_; }
  const std::string& str() const { return text_; }
  operator std::string_view() const { return text_; }  // NOLINT

  friend bool operator==(const BasicText& a, std::string_view b) { return a.text_ == b; }

 private:
  std::string text_;
};

using Text = BasicText<255>;
