#include "outside_json.h"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace nivo {

namespace {

using Members = Json::object_t::Container;

// For ordered_json an object is an ordered_map, which derives from a std::vector of key-value
// pairs; the cast exposes that vector so members can be appended and indexed directly.
Members& members_of(Json& object) { return static_cast<Members&>(object.get_ref<Json::object_t&>()); }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of the escape "\uXXXX" at `at`, or -1.
long escaped_unit(std::string_view text, std::size_t at) {
  // Needs all six characters in range, so a backslash near the end or a non-u escape such as \n
  // yields -1.
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
  long unit = 0;
  for (std::size_t i = at + 2; i < at + 6; ++i) {
    const int digit = hex_value(text[i]);
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

bool is_high(long unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low(long unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// `text` with every escaped lone surrogate turned into "\ufffd" (the same
// length, so nothing else moves); nothing when there was none. A backslash
// is only valid inside a string, so every one starts an escape.
std::optional<std::string> mend_lone_surrogates(std::string_view text) {
  std::optional<std::string> mended;
  std::size_t at = text.find('\\');
  while (at != std::string_view::npos && at + 1 < text.size()) {
    const long unit = escaped_unit(text, at);
    std::size_t next = at + 2;
    // A high unit followed at once by a low escape is a proper pair, and both escapes are skipped.
    if (is_high(unit) && is_low(escaped_unit(text, at + 6))) {
      next = at + 12;
    } else if (is_high(unit) || is_low(unit)) {
      // The copy is made only at the first lone surrogate, so ordinary text is parsed uncopied.
      if (!mended) mended.emplace(text);
      mended->replace(at + 2, 4, "fffd");
      next = at + 6;
    } else if (unit >= 0) {
      next = at + 6;
    }
    at = text.find('\\', next);
  }
  return mended;
}

// Builds the value bottom-up: a finished child is moved into its parent,
// and each object keeps an index of its keys, so every member costs the
// same however many came before it.
class BoundedBuilder {
 public:
  explicit BoundedBuilder(std::size_t max_depth) : max_depth_(max_depth) {}

  bool null() { return add(Json(nullptr)); }
  bool boolean(bool v) { return add(Json(v)); }
  bool number_integer(Json::number_integer_t v) { return add(Json(v)); }
  bool number_unsigned(Json::number_unsigned_t v) { return add(Json(v)); }
  bool number_float(Json::number_float_t v, const Json::string_t&) { return add(Json(v)); }
  bool string(Json::string_t& v) { return add(Json(std::move(v))); }
  bool binary(Json::binary_t&) { return fail("binary values are not JSON"); }
  bool start_object(std::size_t) { return open(Json::object()); }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(Json::string_t& k) {
    stack_.back().key = std::move(k);
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const Json::exception& e) { return fail(e.what()); }

  Result<Json> result() && {
    if (error_) return Result<Json>::failure(*error_);
    return std::move(root_);
  }

 private:
  struct Open {
    Json value;
    std::unordered_map<std::string, std::size_t> index;  // objects only
    std::string key;                                     // of the next member
  };

  bool open(Json container) {
    // Depth counts open containers: with a limit of 64, the 65th nested container fails before it
    // is pushed.
    if (stack_.size() >= max_depth_) return fail("nested deeper than " + std::to_string(max_depth_) + " levels");
    stack_.push_back(Open{std::move(container), {}, {}});
    return true;
  }

  bool close() {
    // A closed container becomes a finished value that add places into its parent, or into root_
    // when it was outermost.
    Json done = std::move(stack_.back().value);
    stack_.pop_back();
    return add(std::move(done));
  }

  bool add(Json v) {
    if (stack_.empty()) {
      root_ = std::move(v);
      return true;
    }
    Open& top = stack_.back();
    if (top.value.is_array()) {
      top.value.get_ref<Json::array_t&>().push_back(std::move(v));
      return true;
    }
    Members& members = members_of(top.value);
    // A new key is appended at the slot the index records, while a repeated key overwrites the
    // value in its first slot, so {"a":1,"a":2} keeps one a of 2.
    auto [at, fresh] = top.index.try_emplace(top.key, members.size());
    if (fresh) {
      members.emplace_back(std::move(top.key), std::move(v));
    } else {
      members[at->second].second = std::move(v);
    }
    return true;
  }

  bool fail(std::string why) {
    if (!error_) error_ = std::move(why);
    return false;
  }

  const std::size_t max_depth_;
  std::vector<Open> stack_;
  Json root_;
  std::optional<std::string> error_;
};

// Reads only until the wanted member's value has gone by.
class MemberFinder {
 public:
  MemberFinder(std::string_view key, std::size_t max_depth) : key_(key), max_depth_(max_depth) {}

  bool null() { return scalar(Json(nullptr)); }
  bool boolean(bool v) { return scalar(Json(v)); }
  bool number_integer(Json::number_integer_t v) { return scalar(Json(v)); }
  bool number_unsigned(Json::number_unsigned_t v) { return scalar(Json(v)); }
  bool number_float(Json::number_float_t v, const Json::string_t&) { return scalar(Json(v)); }
  bool string(Json::string_t& v) { return scalar(Json(std::move(v))); }
  bool binary(Json::binary_t&) { return false; }
  bool start_object(std::size_t) { return open(); }
  // A top-level array stops the parse at once, since only an object can hold the member.
  bool start_array(std::size_t) { return depth_ > 0 && open(); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(Json::string_t& k) {
    // Every key resets the flag, and only a matching key at depth 1 sets it.
    wanted_next_ = depth_ == 1 && k == key_;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const Json::exception&) { return false; }

  std::optional<Json> found() && { return std::move(found_); }

 private:
  bool scalar(Json v) {
    // A scalar outside the wanted member lets the parse go on unless it is the whole text.
    if (!wanted_next_ || depth_ != 1) return depth_ > 0;
    found_ = std::move(v);
    // Returning false after storing the value ends the parse, so any later text, even malformed,
    // is never read.
    return false;
  }
  bool open() {
    // A container as the wanted value ends the search with nothing found.
    if (wanted_next_ && depth_ == 1) return false;  // the member is not a scalar
    return ++depth_ <= max_depth_;
  }
  bool close() {
    --depth_;
    // Closing the top-level object also stops the parse, so trailing text is never examined.
    return depth_ > 0;
  }

  const std::string_view key_;
  const std::size_t max_depth_;
  std::size_t depth_ = 0;
  bool wanted_next_ = false;
  std::optional<Json> found_;
};

}  // namespace

// Picks the largest unit that divides exactly: 1048576 gives "1 MiB", 2048 gives "2 KiB" and 1536
// gives "1536 bytes".
std::string size_text(std::uint64_t bytes) {
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes / 1024) + " KiB";
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

Result<Json> parse_outside_json(std::string_view text, const JsonLimits& limits) {
  // The size check comes before any copy or parse.
  if (text.size() > limits.max_bytes) return Result<Json>::failure("larger than " + size_text(limits.max_bytes));
  const std::optional<std::string> mended = mend_lone_surrogates(text);
  const std::string_view input = mended ? std::string_view(*mended) : text;
  BoundedBuilder builder(limits.max_depth);
  (void)Json::sax_parse(input.data(), input.data() + input.size(), &builder);
  return std::move(builder).result();
}

std::optional<Json> leading_member(std::string_view text, std::string_view key, const JsonLimits& limits) {
  MemberFinder finder(key, limits.max_depth);
  (void)Json::sax_parse(text.data(), text.data() + text.size(), &finder);
  return std::move(finder).found();
}

void merge_members(Json& into, Json from) {
  Members& target = members_of(into);
  Members& source = members_of(from);
  // No reallocation below, so the views into the keys stay valid.
  target.reserve(target.size() + source.size());
  std::unordered_map<std::string_view, std::size_t> index;
  index.reserve(target.size());
  for (std::size_t i = 0; i < target.size(); ++i) index.emplace(target[i].first, i);
  for (auto& [key, value] : source) {
    auto at = index.find(key);
    if (at != index.end()) {
      target[at->second].second = std::move(value);
    } else {
      target.emplace_back(key, std::move(value));
    }
  }
}

}  // namespace nivo
