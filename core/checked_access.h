// Checked element access for the program's vectors and lists. A bad index
// never reads outside the container: one line goes to both logs, the main
// window is asked to close (the orderly path), and the caller gets a harmless
// element so it can finish its step.
#pragma once

#include <list>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

// The element size the diagnostic line names: the size of the record in the
// game's 32-bit layout, not sizeof on this machine.
// Record types say it with `static constexpr int kStoredSize`.
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T>
constexpr int StoredElementSize() {
  if constexpr (std::is_pointer_v<T> || std::is_same_v<T, long> || std::is_same_v<T, unsigned long>)
    return 4;
  else if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>)
    return static_cast<int>(sizeof(T));
  else if constexpr (std::is_same_v<T, std::string>)
    return 28;
  else if constexpr (IsVector<T>::value)
    return 16;
  else
    return T::kStoredSize;
}

// Writes "err V[%d] ( %d , %d )" (or "err L[...]") to both logs and, unless
// told not to, posts WM_CLOSE to the main window.
void ReportBadIndex(bool listForm, int index, int size, int elementSize, bool askClose = true);

template <class T>
T& CheckedAt(std::vector<T>& v, int index) {
  if (index >= 0 && static_cast<std::size_t>(index) < v.size()) return v[static_cast<std::size_t>(index)];
  ReportBadIndex(false, index, static_cast<int>(v.size()), StoredElementSize<T>());
  // A copy of element 0 (a value-initialised one when there is none, so
  // that the close takes effect instead of a crash): a caller that writes
  // through it must not change the "none" entry the rest of the program
  // reads.
  thread_local std::optional<T> scratch;
  if (v.empty())
    scratch.emplace();
  else
    scratch.emplace(v.front());
  return *scratch;
}

template <class T>
const T& CheckedAt(const std::vector<T>& v, int index) {
  return CheckedAt(const_cast<std::vector<T>&>(v), index);
}

template <class T>
T& CheckedListAt(std::list<T>& l, int index) {
  if (index >= 0 && static_cast<std::size_t>(index) < l.size()) {
    auto it = l.begin();
    std::advance(it, index);
    return *it;
  }
  ReportBadIndex(true, index, static_cast<int>(l.size()), StoredElementSize<T>());
  // One zero element per type for the whole run.
  static T zero{};
  return zero;
}

template <class T>
const T& CheckedListAt(const std::list<T>& l, int index) {
  return CheckedListAt(const_cast<std::list<T>&>(l), index);
}

template <class T>
void FillVector(std::vector<T>& v, T value) {
  for (int i = 0; i < static_cast<int>(v.size()); ++i) CheckedAt(v, i) = value;
}
