/*
 * Reads a small subset of SVG, a square svg root holding filled rect and circle elements, into a
 * ShapeDrawing. Reader walks the text once, cuts it into Tags and passes them to read_root,
 * read_rect or read_circle; the two shape readers check their values through AttributeSet.
 * Elements and attributes outside the subset are errors, apart from a few root attributes that are
 * skipped. Tags hold views into the input, so the text must stay alive until reading ends, while
 * the resulting shapes hold plain numbers and colours.
 */
#include "svg_shapes.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>

namespace murmurel::icons {
namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// ASCII only: a name that begins with another character reads as empty, which read_tag reports as
// malformed.
bool is_name_start(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
}

bool is_name_char(char c) {
  return is_name_start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Returns a view into the same text; text of blanks alone becomes empty.
std::string_view trim(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

// Quotes a piece of the input for an error message, which stays on one line.
std::string quoted(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    // A line break is shown as a backslash and n, while tabs and carriage returns become plain
    // blanks.
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r' || c == '\t') {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out + "'";
}

// The whole text must be one number: 12px fails because parsing stops before the end. from_chars
// ignores the locale, so a point is the decimal mark on any system.
std::optional<double> parse_number(std::string_view text) {
  text = trim(text);
  // from_chars refuses a leading plus, so one is dropped first. With +-5 the plus stays and the
  // text fails, instead of being read as -5.
  if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return {};
  // from_chars also accepts inf and nan, which would break the range checks and the geometry.
  if (!std::isfinite(value)) return {};
  return value;
}

// Accepts only the hash forms with three or six hex digits, in either case; colour names such as
// red give nothing.
std::optional<Rgb> parse_colour(std::string_view text) {
  text = trim(text);
  if (text.empty() || text.front() != '#') return {};
  text.remove_prefix(1);
  if (text.size() != 3 && text.size() != 6) return {};
  unsigned digits[6] = {};
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      digits[i] = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digits[i] = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digits[i] = c - 'A' + 10;
    } else {
      return {};
    }
  }
  // `i` counts red, green, blue. For #ff8800, channel 1 uses digits 2 and 3: 8 * 16 + 8 = 136. For
  // #f80 it uses digit 1 and gets the same from 8 * 17.
  auto channel = [&](int i) {
    // #rgb repeats each digit: #f80 is #ff8800.
    const unsigned value =
        text.size() == 3 ? digits[i] * 17 : digits[2 * i] * 16 + digits[2 * i + 1];
    return static_cast<std::uint8_t>(value);
  };
  return Rgb{channel(0), channel(1), channel(2)};
}

struct Attribute {
  std::string_view name;
  std::string_view value;
};

// Names and values are views into the text being read, with values kept as written: ampersand
// escapes are not decoded.
struct Tag {
  // Byte offset of the opening '<', kept so that an error found later can still name the tag's
  // line.
  std::size_t position = 0;
  std::string_view name;
  std::vector<Attribute> attributes;
  bool closing = false;       // </name>
  bool self_closing = false;  // <name ... />
};

// Leaves the tag unchanged, unlike AttributeSet::take. An absent attribute gives nothing, one with
// an empty value gives an empty view.
std::optional<std::string_view> tag_value(const Tag& tag, std::string_view name) {
  for (const Attribute& attribute : tag.attributes) {
    if (attribute.name == name) return attribute.value;
  }
  return {};
}

// "<name>" or "</name>".
std::string describe(const Tag& tag) {
  std::string text = tag.closing ? "</" : "<";
  text += tag.name;
  text += '>';
  return text;
}

// Zero passes kNonNegative but not kPositive.
enum class Range { kAny, kNonNegative, kPositive };

// One element's attributes, each taken at most once, so that whatever is left
// at the end is an attribute the reader does not understand.
class AttributeSet {
 public:
  // Works on a copy of the list, so taking attributes leaves the tag whole; read_rect still looks
  // up rx in it afterwards.
  explicit AttributeSet(const Tag& tag) : element_(describe(tag)), pending_(tag.attributes) {}

  const std::string& element() const { return element_; }

  std::optional<std::string_view> take(std::string_view name) {
    auto found = std::find_if(pending_.begin(), pending_.end(),
                              [&](const Attribute& a) { return a.name == name; });
    if (found == pending_.end()) return {};
    // Saved before the erase, which invalidates `found`. The view stays good because its
    // characters belong to the source text.
    const std::string_view value = found->value;
    pending_.erase(found);
    return value;
  }

  // Required unless a fallback is given.
  Result<double> number(std::string_view name, Range range, std::optional<double> fallback = {}) {
    const std::optional<std::string_view> text = take(name);
    if (!text) {
      // The fallback covers only an absent attribute and skips the range check; one that is
      // present but empty or malformed is still an error.
      if (fallback) return *fallback;
      return fail(element_ + ": attribute " + quoted(name) + " is missing");
    }
    const std::string described = element_ + ": attribute " + quoted(name) + " = " + quoted(*text);
    const std::optional<double> value = parse_number(*text);
    if (!value) return fail(described + " is not a plain number");
    if (range == Range::kPositive && *value <= 0)
      return fail(described + " must be greater than 0");
    if (range == Range::kNonNegative && *value < 0)
      return fail(described + " must not be negative");
    return *value;
  }

  // The attribute is required, although SVG itself would paint a shape without one black.
  Result<Rgb> fill() {
    const std::optional<std::string_view> text = take("fill");
    if (!text) return fail(element_ + ": attribute 'fill' is missing");
    const std::optional<Rgb> colour = parse_colour(*text);
    if (!colour) {
      return fail(element_ + ": attribute 'fill' = " + quoted(*text) +
                  " is not a #rrggbb or #rgb colour");
    }
    return *colour;
  }

  // Call this after the last take, since whatever is still pending counts as unsupported. Only the
  // first leftover is named.
  Result<void> nothing_left() const {
    if (pending_.empty()) return {};
    return fail(element_ + ": unsupported attribute " + quoted(pending_.front().name));
  }

 private:
  std::string element_;
  std::vector<Attribute> pending_;
};

struct NumberField {
  const char* name;
  // Where the value goes; it must point to a variable that lives through the read_attributes call.
  double* field;
  Range range;
  // Left empty, it makes the attribute required.
  std::optional<double> fallback;
};

// Reads the listed numbers, then the fill, then checks nothing else is there.
Result<void> read_attributes(AttributeSet& attributes, std::initializer_list<NumberField> numbers,
                             Rgb& fill) {
  // Stops at the first bad number, when earlier fields may already be filled; the callers drop the
  // shape on failure.
  for (const NumberField& number : numbers) {
    Result<double> value = attributes.number(number.name, number.range, number.fallback);
    if (!value) return fail(value.error());
    *number.field = *value;
  }
  Result<Rgb> colour = attributes.fill();
  if (!colour) return fail(colour.error());
  fill = *colour;
  return attributes.nothing_left();
}

// x, y and rx default to 0, while width and height must be given. ry is not in the list, so it is
// refused as unsupported.
Result<Shape> read_rect(const Tag& tag) {
  AttributeSet attributes(tag);
  Shape shape;
  shape.kind = Shape::Kind::kRect;
  double rx = 0;
  Result<void> read = read_attributes(attributes,
                                      {{"x", &shape.x, Range::kAny, 0},
                                       {"y", &shape.y, Range::kAny, 0},
                                       {"width", &shape.width, Range::kPositive, {}},
                                       {"height", &shape.height, Range::kPositive, {}},
                                       {"rx", &rx, Range::kNonNegative, 0}},
                                      shape.fill);
  if (!read) return fail(read.error());
  // SVG limits rx to half the width and, as ry, to half the height; where the
  // two limits differ the corners become elliptical, which is not drawn here.
  const double corner_x = std::min(rx, shape.width / 2);
  const double corner_y = std::min(rx, shape.height / 2);
  // With rx 30, a 40 x 40 rect gets 20 and 20 and passes with radius 20; a 40 x 80 rect gets 20
  // and 30 and fails.
  if (corner_x != corner_y) {
    // Looking up rx cannot come back empty here: an absent rx is 0, which makes both corners 0 and
    // equal.
    return fail(attributes.element() + ": attribute 'rx' = " + quoted(*tag_value(tag, "rx")) +
                " exceeds half the width or height, which makes elliptical corners");
  }
  shape.radius = corner_x;
  return shape;
}

// Here x and y hold the centre, not a corner as for a rect. cx and cy are required, although SVG
// would default them to 0.
Result<Shape> read_circle(const Tag& tag) {
  AttributeSet attributes(tag);
  Shape shape;
  shape.kind = Shape::Kind::kCircle;
  Result<void> read = read_attributes(attributes,
                                      {{"cx", &shape.x, Range::kAny, {}},
                                       {"cy", &shape.y, Range::kAny, {}},
                                       {"r", &shape.radius, Range::kPositive, {}}},
                                      shape.fill);
  if (!read) return fail(read.error());
  return shape;
}

// Its errors carry no line number; Reader::read adds the root tag's line.
Result<ShapeDrawing> read_root(const Tag& tag) {
  ShapeDrawing drawing;
  std::optional<std::string_view> view_box;
  for (const Attribute& attribute : tag.attributes) {
    // Namespace declarations, version and the intrinsic size do not change
    // the drawing; the icons are rendered at their own sizes.
    const std::string_view name = attribute.name;
    if (name == "xmlns" || name.starts_with("xmlns:") || name == "version" || name == "width" ||
        name == "height") {
      continue;
    }
    if (name != "viewBox") return fail("<svg>: unsupported attribute " + quoted(name));
    view_box = attribute.value;
  }
  if (!view_box) return fail("<svg>: attribute 'viewBox' is missing");
  std::vector<double> numbers;
  std::string_view rest = *view_box;
  // Numbers may be separated by blanks, one comma or both, so "0 0, 64 64" gives four. A second
  // comma in a row leaves an empty piece that is no number and ends the loop. Each successful
  // round consumes at least one character, so the loop ends.
  while (!(rest = trim(rest)).empty()) {
    const std::size_t end = std::min(rest.find_first_of(" \t\r\n,"), rest.size());
    const std::optional<double> number = parse_number(rest.substr(0, end));
    if (!number) break;
    numbers.push_back(*number);
    rest.remove_prefix(end);
    rest = trim(rest);
    if (!rest.empty() && rest.front() == ',') rest.remove_prefix(1);
  }
  // Leftover text means the loop stopped at something unreadable, so four good numbers followed by
  // a stray word fail too.
  if (numbers.size() != 4 || !trim(rest).empty()) {
    return fail("<svg>: attribute 'viewBox' = " + quoted(*view_box) +
                " is not four numbers (min-x min-y width height)");
  }
  if (numbers[2] <= 0 || numbers[3] <= 0) {
    return fail("<svg>: attribute 'viewBox' = " + quoted(*view_box) +
                " has no area; width and height must be greater than 0");
  }
  // One extent serves both axes in the drawing, so the two must match exactly.
  if (numbers[2] != numbers[3]) {
    return fail("<svg>: attribute 'viewBox' = " + quoted(*view_box) +
                " is not square; icons need equal width and height");
  }
  drawing.origin_x = numbers[0];
  drawing.origin_y = numbers[1];
  drawing.extent = numbers[2];
  return drawing;
}

// A forward-only reader of the XML the icon is written in: elements with
// attributes, comments, processing instructions and whitespace between them.
class Reader {
 public:
  // Meant for a single read: position_ only moves forward and is not reset.
  explicit Reader(std::string_view text) : text_(text) {}

  Result<ShapeDrawing> read() {
    if (text_.starts_with("\xEF\xBB\xBF")) position_ = 3;  // UTF-8 byte order mark
    if (Result<void> skipped = skip_between(); !skipped) return fail(skipped.error());
    if (at_end()) return fail("no <svg> element");
    Result<Tag> root = read_tag();
    if (!root) return fail(root.error());
    // The name is compared whole and with case, so a prefixed root such as svg:svg is refused.
    if (root->closing || root->name != "svg") {
      return at(root->position, "the document must start with <svg>, not " + describe(*root));
    }
    Result<ShapeDrawing> drawing = read_root(*root);
    if (!drawing) return at(root->position, drawing.error());
    if (root->self_closing) return at(root->position, "<svg> holds no shapes");

    while (true) {
      if (Result<void> skipped = skip_between(); !skipped) return fail(skipped.error());
      if (at_end()) return at(position_, "the document ends before </svg>");
      Result<Tag> tag = read_tag();
      if (!tag) return fail(tag.error());
      if (tag->closing) {
        // Only the root's end tag is expected at this level, because expect_close has already
        // consumed those of the shapes.
        if (tag->name != "svg") return at(tag->position, "unexpected " + describe(*tag));
        break;
      }
      // Starts out as the error and is replaced when the name is known, so other elements, groups
      // included, are refused.
      Result<Shape> shape = fail("unsupported element " + describe(*tag));
      if (tag->name == "rect") shape = read_rect(*tag);
      if (tag->name == "circle") shape = read_circle(*tag);
      if (!shape) return at(tag->position, shape.error());
      if (!tag->self_closing) {
        if (Result<void> closed = expect_close(*tag); !closed) return fail(closed.error());
      }
      // Document order matters: rasterise treats the last shape that holds a sample as the
      // topmost.
      drawing->shapes.push_back(*shape);
    }
    if (drawing->shapes.empty()) return at(root->position, "<svg> holds no shapes");

    // Comments, processing instructions and blanks may still follow the root.
    if (Result<void> skipped = skip_between(); !skipped) return fail(skipped.error());
    if (!at_end()) return at(position_, "unexpected content after </svg>");
    return drawing;
  }

 private:
  bool at_end() const { return position_ >= text_.size(); }
  std::string_view rest() const { return text_.substr(position_); }

  Error at(std::size_t position, const std::string& message) const {
    const std::size_t line = 1 + std::count(text_.begin(), text_.begin() + position, '\n');
    return fail("line " + std::to_string(line) + ": " + message);
  }

  // Whitespace, comments and processing instructions; any other text is an error.
  Result<void> skip_between() {
    // The order of the tests matters: a comment opener also begins with the shorter "<!" tested
    // later, and both begin with '<'.
    while (!at_end()) {
      const char c = text_[position_];
      if (is_space(c)) {
        ++position_;
      } else if (rest().starts_with("<!--")) {
        // The search starts behind the opener, so its own dashes cannot serve as the start of the
        // closing mark.
        const std::size_t end = text_.find("-->", position_ + 4);
        if (end == std::string_view::npos) return at(position_, "unterminated comment");
        position_ = end + 3;
      } else if (rest().starts_with("<?")) {
        const std::size_t end = text_.find("?>", position_ + 2);
        if (end == std::string_view::npos) {
          return at(position_, "unterminated processing instruction");
        }
        position_ = end + 2;
      } else if (rest().starts_with("<!")) {
        // Doctypes and CDATA sections end here; nine characters are enough to show the doctype
        // keyword.
        return at(position_, "unsupported markup " + quoted(rest().substr(0, 9)));
      } else if (c == '<') {
        // Success before the end of the text leaves position_ on the '<' where read_tag must
        // begin.
        return {};
      } else {
        const std::size_t end = std::min(rest().find('<'), rest().size());
        return at(position_, "unexpected text " +
                                 quoted(trim(rest().substr(0, std::min<std::size_t>(end, 20)))));
      }
    }
    return {};
  }

  // Returns an empty name and does not move when the next character cannot start one.
  std::string_view read_name() {
    const std::size_t start = position_;
    if (!at_end() && is_name_start(text_[position_])) {
      while (!at_end() && is_name_char(text_[position_])) ++position_;
    }
    return text_.substr(start, position_ - start);
  }

  void skip_spaces() {
    while (!at_end() && is_space(text_[position_])) ++position_;
  }

  // At '<': one start, end or empty-element tag.
  Result<Tag> read_tag() {
    Tag tag;
    tag.position = position_;
    // Steps over the '<' without testing for it, so callers must first run skip_between and check
    // at_end.
    ++position_;
    if (!at_end() && text_[position_] == '/') {
      tag.closing = true;
      ++position_;
    }
    tag.name = read_name();
    if (tag.name.empty()) return at(tag.position, "malformed tag");
    // Each round either returns or stores one attribute.
    while (true) {
      skip_spaces();
      if (at_end()) return at(tag.position, "unterminated tag " + describe(tag));
      // An end tag cannot also close itself: its slash falls through to the malformed end tag
      // error.
      if (rest().starts_with("/>") && !tag.closing) {
        tag.self_closing = true;
        position_ += 2;
        return tag;
      }
      if (text_[position_] == '>') {
        ++position_;
        return tag;
      }
      if (tag.closing) return at(position_, "malformed end tag " + describe(tag));
      const std::size_t attribute_position = position_;
      const std::string_view name = read_name();
      if (name.empty()) return at(position_, "malformed attribute in " + describe(tag));
      skip_spaces();
      if (at_end() || text_[position_] != '=') {
        return at(attribute_position,
                  describe(tag) + ": attribute " + quoted(name) + " has no value");
      }
      ++position_;
      skip_spaces();
      // The zero character stands for the end of the text, so the check below covers that case as
      // well.
      const char quote = at_end() ? '\0' : text_[position_];
      if (quote != '"' && quote != '\'') {
        return at(attribute_position,
                  describe(tag) + ": attribute " + quoted(name) + " has an unquoted value");
      }
      // Only the same kind of quote ends the value; the other kind, a '>' or a line break may
      // stand inside it.
      const std::size_t end = text_.find(quote, position_ + 1);
      if (end == std::string_view::npos)
        return at(tag.position, "unterminated tag " + describe(tag));
      for (const Attribute& earlier : tag.attributes) {
        if (earlier.name == name) {
          return at(attribute_position,
                    describe(tag) + ": attribute " + quoted(name) + " appears twice");
        }
      }
      // The view leaves out both quotes: for x="12", `end` lies 3 past the opening quote, which
      // gives length 2.
      tag.attributes.push_back({name, text_.substr(position_ + 1, end - position_ - 1)});
      position_ = end + 1;
    }
  }

  // After <name ...>: only its matching end tag may follow.
  Result<void> expect_close(const Tag& open) {
    if (Result<void> skipped = skip_between(); !skipped) return skipped;
    if (at_end()) return at(open.position, describe(open) + " is never closed");
    Result<Tag> tag = read_tag();
    if (!tag) return fail(tag.error());
    // Catches a nested element as well as the wrong end tag, such as the root's end tag after a
    // shape left open.
    if (!tag->closing || tag->name != open.name) {
      return at(tag->position, describe(open) + " may not contain " + describe(*tag));
    }
    return {};
  }

  std::string_view text_;
  std::size_t position_ = 0;
};

}  // namespace

Result<ShapeDrawing> read_svg_shapes(std::string_view svg) {
  return Reader(svg).read();
}

}  // namespace murmurel::icons
