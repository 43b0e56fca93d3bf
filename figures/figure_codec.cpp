/*
 * Turns a figure, alone or wrapped in a drawing job, into one flat run of bytes and back. Fields
 * carry no names or tags, so the write and read functions form pairs that must handle the same
 * fields in the same order and width; a field added to one side alone shifts what follows it.
 * Encoding checks nothing, while decoding tests counts, choices and sizes as it goes and throws at
 * the first bad one. Both kinds of bytes open with a mark, and a job holds a complete figure, mark
 * included, after its own fields.
 */
#include "figures/figure_codec.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/errors.h"

namespace sm {

namespace {

// Numbers are copied straight from memory, so the bytes come out little-endian only on a
// little-endian host. Another host would need byte swaps in both Writer::raw and Reader::take.
static_assert(std::endian::native == std::endian::little, "the codec writes host order");

// The two marks differ from their sixth letter on, so a job handed to decode_figure, or a bare
// figure handed to decode_figure_job, fails at once instead of being read as the wrong fields.
constexpr std::string_view kMagic = "SMFIGURE1";
constexpr std::string_view kJobMagic = "SMFIGJOB1";

// Bounds of what a figure may ask for: far beyond any figure of ours (the
// 400-cell superplot is 100 x 60 inches, 20000 x 12000 pixels), and small
// enough that no size overflows on its way to the painter.
constexpr double kMaxPoints = 1000;
constexpr double kMaxInches = 10000;
constexpr double kMaxDpi = 10000;
constexpr double kMaxPixels = 1 << 20;        // along either side
constexpr std::uint32_t kMaxMapCells = 4096;  // along either side of a map

// Appends values to a growing string without padding or alignment. Variable-length parts get a
// 32-bit count in front, which is how the reader knows where they end.
class Writer {
 public:
  std::string bytes;

  void u8(std::uint8_t v) { bytes.push_back(static_cast<char>(v)); }
  void u32(std::uint32_t v) { raw(&v, 4); }
  void f64(double v) { raw(&v, 8); }
  // Written as exactly 0 or 1, the only two values Reader::boolean accepts.
  void boolean(bool v) { u8(v ? 1 : 0); }
  void count(std::size_t n) { u32(static_cast<std::uint32_t>(n)); }
  void text(const std::string& s) {
    count(s.size());
    bytes.append(s);
  }
  // The count is of numbers, not bytes: three values take 4 + 24 bytes. The bit patterns are
  // copied as they are, so a NaN that breaks a line survives the trip.
  void reals(const std::vector<double>& v) {
    count(v.size());
    raw(v.data(), v.size() * sizeof(double));
  }
  void color(const Color& c) {
    f64(c.r);
    f64(c.g);
    f64(c.b);
    text(c.name);
    boolean(c.is_default);
  }

 private:
  void raw(const void* p, std::size_t n) { bytes.append(static_cast<const char*>(p), n); }
};

// Consumes a view from the front: rest_ is what has not been read yet, and each successful read
// shortens it. The bytes belong to the caller and must outlive the reader, while the texts and
// vectors it returns are copies of their own.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : rest_(bytes) {}

  std::uint8_t u8() { return take<std::uint8_t>(); }
  std::uint32_t u32() { return take<std::uint32_t>(); }
  double f64() { return take<double>(); }
  bool boolean() {
    const std::uint8_t v = u8();
    if (v > 1) fail("a flag is neither 0 nor 1");
    return v == 1;
  }
  // A count of items of at least `item_bytes` each, checked against what is left.
  std::size_t count(std::size_t item_bytes) {
    const std::uint32_t n = u32();
    // Dividing what is left, rather than multiplying the count, cannot overflow. With 20 bytes
    // left and 8-byte items, 20 / 8 gives 2, so a count of 3 fails. Callers size their containers
    // with the result, so a damaged count is caught before it can ask for a huge allocation.
    if (item_bytes > 0 && n > rest_.size() / item_bytes)
      fail(fmt::format("{} items do not fit in the {} bytes left", n, rest_.size()));
    return n;
  }
  std::string text() {
    const std::size_t n = count(1);
    std::string s(rest_.substr(0, n));
    rest_.remove_prefix(n);
    return s;
  }
  std::vector<double> reals() {
    // The count is checked before the vector is built, so the copy below stays within the
    // remaining bytes.
    std::vector<double> v(count(sizeof(double)));
    // An empty vector has no storage to copy into (memcpy takes no null).
    if (!v.empty()) std::memcpy(v.data(), rest_.data(), v.size() * sizeof(double));
    rest_.remove_prefix(v.size() * sizeof(double));
    return v;
  }
  template <typename E>
  E choice(E last) {
    // Works only for enums numbered from 0 without gaps, with `last` the highest enumerator. When
    // an enum gains a value at its end, the calls that name its old last value must change too, or
    // the new value is rejected as unknown.
    const std::uint8_t v = u8();
    if (v > static_cast<std::uint8_t>(last)) fail(fmt::format("an unknown choice {}", v));
    return static_cast<E>(v);
  }
  Color color() {
    Color c;
    c.r = unit("a colour component");
    c.g = unit("a colour component");
    c.b = unit("a colour component");
    c.name = text();
    c.is_default = boolean();
    return c;
  }
  void expect(std::string_view magic) {
    // When fewer bytes are left than the mark has, substr returns the shorter rest, which then
    // compares unequal, so short input fails here as well.
    if (rest_.substr(0, magic.size()) != magic) fail("it does not begin as a figure");
    rest_.remove_prefix(magic.size());
  }
  void finish() const {
    if (!rest_.empty()) fail(fmt::format("{} bytes follow the figure", rest_.size()));
  }
  // For bytes that do not parse; refuse is for bytes that parse but hold a value no figure may
  // have. The two throw different error types, so a caller can tell them apart.
  [[noreturn]] static void fail(const std::string& why) {
    throw FormatError("The figure's bytes are damaged: " + why + ".");
  }
  // Well-formed bytes that ask for what no drawing should be given (a NaN or
  // enormous size): refused before anything reaches the painter.
  [[noreturn]] static void refuse(const std::string& why) {
    throw ValueError("The figure cannot be drawn: " + why + ".");
  }
  // A size in points: finite, not negative, and at most kMaxPoints.
  double size_pt(const char* what) {
    const double v = f64();
    // Written as a negated range because comparisons with NaN are false: NaN fails the inner test
    // and is refused, where `v < 0 || v > kMaxPoints` would let it through. The other range checks
    // here follow the same form.
    if (!(v >= 0 && v <= kMaxPoints)) refuse(fmt::format("{} of {} points", what, v));
    return v;
  }
  // A number that places or scales something: finite.
  double finite(const char* what) {
    const double v = f64();
    if (!std::isfinite(v)) refuse(fmt::format("{} is {}", what, v));
    return v;
  }
  // A colour component or an opacity: between 0 and 1.
  double unit(const char* what) {
    const double v = f64();
    if (!(v >= 0 && v <= 1)) refuse(fmt::format("{} of {}", what, v));
    return v;
  }

 private:
  template <typename T>
  T take() {
    if (rest_.size() < sizeof(T)) fail("they end early");
    T v;
    // Copied rather than read through a cast pointer, since values sit at any offset: a figure's
    // width starts at byte 9, right after the mark.
    std::memcpy(&v, rest_.data(), sizeof(T));
    rest_.remove_prefix(sizeof(T));
    return v;
  }
  std::string_view rest_;
};

void write_axis(Writer& w, const Axis& a) {
  w.text(a.label);
  w.f64(a.label_size_pt);
  w.boolean(a.limits.has_value());
  if (a.limits) {
    w.f64(a.limits->first);
    w.f64(a.limits->second);
  }
  w.u8(static_cast<std::uint8_t>(a.ticks.rule));
  w.f64(a.ticks.step);
  w.count(a.ticks.fixed.size());
  for (const auto& [at, label] : a.ticks.fixed) {
    w.f64(at);
    w.text(label);
  }
  w.f64(a.ticks.label_size_pt);
  w.f64(a.ticks.rotation_deg);
}

Axis read_axis(Reader& r) {
  Axis a;
  a.label = r.text();
  a.label_size_pt = r.size_pt("an axis label");
  if (r.boolean()) {
    // Read into a local first because the order in which function arguments are evaluated is
    // unspecified; two reads inside one make_pair call could swap the limits.
    const double first = r.finite("an axis limit");
    a.limits = std::make_pair(first, r.finite("an axis limit"));
  }
  a.ticks.rule = r.choice(Ticks::Every);
  // Taken unchecked, because the step matters only under the Every rule; the test that follows
  // applies to that rule alone.
  a.ticks.step = r.f64();
  // Ticks at every multiple of a step that is not positive never end.
  if (a.ticks.rule == Ticks::Every && !(a.ticks.step > 0 && std::isfinite(a.ticks.step)))
    Reader::refuse(fmt::format("ticks every {}", a.ticks.step));
  // A tick takes at least 12 bytes: 8 for its position and 4 for the length of its label, which
  // may be empty.
  a.ticks.fixed.resize(r.count(12));
  for (auto& [at, label] : a.ticks.fixed) {
    at = r.finite("a tick");
    label = r.text();
  }
  a.ticks.label_size_pt = r.size_pt("a tick label");
  a.ticks.rotation_deg = r.finite("a tick label's rotation");
  return a;
}

void write_cell(Writer& w, const PlotCell& c) {
  w.text(c.title);
  w.f64(c.title_size_pt);
  w.f64(c.title_pad_pt);
  write_axis(w, c.x);
  write_axis(w, c.y);
  w.boolean(c.grid.x);
  w.boolean(c.grid.y);
  w.u8(static_cast<std::uint8_t>(c.grid.style));
  w.color(c.grid.color);
  w.f64(c.grid.alpha);
  w.count(c.lines.size());
  for (const Line& l : c.lines) {
    w.reals(l.x);
    w.reals(l.y);
    w.u8(static_cast<std::uint8_t>(l.style));
    w.color(l.color);
    w.text(l.label);
    w.f64(l.width_pt);
    w.boolean(l.parametric);
  }
  w.count(c.ref_lines.size());
  for (const RefLine& l : c.ref_lines) {
    w.boolean(l.horizontal);
    w.f64(l.at);
    w.u8(static_cast<std::uint8_t>(l.style));
    w.color(l.color);
    w.f64(l.width_pt);
  }
  w.count(c.scatters.size());
  for (const Scatter& s : c.scatters) {
    w.reals(s.x);
    w.reals(s.y);
    w.color(s.color);
    w.text(s.label);
    w.u8(static_cast<std::uint8_t>(s.marker));
    w.f64(s.size_pt);
    w.count(s.runs.size());
    // Run numbers travel as doubles, which hold whole numbers exactly up to 2^53; the reader
    // accepts nothing beyond that magnitude.
    for (const std::int64_t run : s.runs) w.f64(static_cast<double>(run));
    w.count(s.titles.size());
    for (const std::string& t : s.titles) w.text(t);
  }
  w.count(c.texts.size());
  for (const CornerText& t : c.texts) {
    w.text(t.text);
    w.f64(t.fx);
    w.f64(t.fy);
    w.u8(static_cast<std::uint8_t>(t.halign));
    w.u8(static_cast<std::uint8_t>(t.valign));
    w.f64(t.size_pt);
    w.color(t.color);
    w.boolean(t.at_data);
  }
  w.boolean(c.legend.shown);
  w.u8(static_cast<std::uint8_t>(c.legend.place));
  w.boolean(c.legend.shadow);
  w.boolean(c.legend.white_face);
  w.text(c.legend.title);
  w.f64(c.legend.frame_alpha);
  w.boolean(c.heatmap.has_value());
  if (c.heatmap) {
    const Heatmap& h = *c.heatmap;
    for (const double v : {h.x0, h.x1, h.y0, h.y1}) w.f64(v);
    w.u32(static_cast<std::uint32_t>(h.nx));
    w.u32(static_cast<std::uint32_t>(h.ny));
    w.reals(h.values);
    w.f64(h.low);
    w.f64(h.high);
    w.text(h.label);
  }
}

PlotCell read_cell(Reader& r) {
  PlotCell c;
  c.title = r.text();
  c.title_size_pt = r.size_pt("a cell title");
  c.title_pad_pt = r.size_pt("a cell title's padding");
  c.x = read_axis(r);
  c.y = read_axis(r);
  c.grid.x = r.boolean();
  c.grid.y = r.boolean();
  c.grid.style = r.choice(LineStyle::Dashed);
  c.grid.color = r.color();
  c.grid.alpha = r.unit("the grid's opacity");
  // The 8 is a lower bound, not a line's size: the counts of x and y alone take 8 bytes. It limits
  // how far the vector can grow, and a count that passes can still run out of bytes while the
  // lines are read. The reference lines, scatters and texts below use the same bound.
  c.lines.resize(r.count(8));
  for (Line& l : c.lines) {
    // Coordinates are not tested for being finite, since a NaN point is the way a parametric line
    // is broken into pieces.
    l.x = r.reals();
    l.y = r.reals();
    l.style = r.choice(LineStyle::Dashed);
    l.color = r.color();
    l.label = r.text();
    l.width_pt = r.size_pt("a line");
    l.parametric = r.boolean();
  }
  c.ref_lines.resize(r.count(8));
  for (RefLine& l : c.ref_lines) {
    l.horizontal = r.boolean();
    l.at = r.finite("a reference line's place");
    l.style = r.choice(LineStyle::Dashed);
    l.color = r.color();
    l.width_pt = r.size_pt("a reference line");
  }
  c.scatters.resize(r.count(8));
  for (Scatter& s : c.scatters) {
    s.x = r.reals();
    s.y = r.reals();
    s.color = r.color();
    s.label = r.text();
    s.marker = r.choice(Scatter::Square);
    s.size_pt = r.size_pt("a marker");
    s.runs.resize(r.count(8));
    for (std::int64_t& run : s.runs) {
      const double v = r.f64();
      // The bound is 2^53. NaN fails the first test and 2.5 fails the second, so the cast below
      // only sees whole numbers that fit the integer type.
      if (!(std::abs(v) <= 9.007199254740992e15) || v != std::trunc(v))
        Reader::fail("a point's run is no whole number");
      run = static_cast<std::int64_t>(v);
    }
    s.titles.resize(r.count(4));
    for (std::string& t : s.titles) t = r.text();
    // Run numbers and titles are each optional, but when given there must be one per point: a
    // scatter of 3 points may carry 0 or 3 titles, not 2.
    if ((!s.runs.empty() && s.runs.size() != s.x.size()) ||
        (!s.titles.empty() && s.titles.size() != s.x.size()))
      Reader::fail("a scatter's point names do not match its points");
  }
  c.texts.resize(r.count(8));
  for (CornerText& t : c.texts) {
    t.text = r.text();
    t.fx = r.f64();
    t.fy = r.f64();
    t.halign = r.choice(CornerText::Bottom);
    t.valign = r.choice(CornerText::Bottom);
    t.size_pt = r.size_pt("a text");
    t.color = r.color();
    t.at_data = r.boolean();
    if (!std::isfinite(t.fx) || !std::isfinite(t.fy)) Reader::refuse("a text has no place");
  }
  c.legend.shown = r.boolean();
  c.legend.place = r.choice(Legend::Above);
  c.legend.shadow = r.boolean();
  c.legend.white_face = r.boolean();
  c.legend.title = r.text();
  c.legend.frame_alpha = r.unit("the legend's opacity");
  if (r.boolean()) {
    Heatmap h;
    h.x0 = r.finite("a map's place");
    h.x1 = r.finite("a map's place");
    h.y0 = r.finite("a map's place");
    h.y1 = r.finite("a map's place");
    const std::uint32_t nx = r.u32(), ny = r.u32();
    h.values = r.reals();
    // The sides are limited before they are multiplied, and the product is taken in 64 bits. A 3 x
    // 2 map must bring exactly 6 values. Individual values may be NaN, which stands for a cell
    // left blank.
    if (nx == 0 || ny == 0 || nx > kMaxMapCells || ny > kMaxMapCells ||
        static_cast<std::uint64_t>(nx) * ny != h.values.size())
      Reader::fail(fmt::format("a map of {} x {} cells with {} values", nx, ny, h.values.size()));
    h.nx = static_cast<int>(nx);
    h.ny = static_cast<int>(ny);
    h.low = r.finite("a map's scale");
    h.high = r.finite("a map's scale");
    // Both ends must lie strictly on their own side of zero, as the colour scale has white at
    // zero: -1 to 1 passes, 0 to 5 is refused.
    if (!(h.low < 0 && h.high > 0)) Reader::refuse("a map's scale does not span zero");
    h.label = r.text();
    c.heatmap = std::move(h);
  }
  return c;
}

void write_figure(Writer& w, const Figure& f) {
  w.bytes.append(kMagic);
  w.f64(f.width_in);
  w.f64(f.height_in);
  w.u32(static_cast<std::uint32_t>(f.dpi));
  w.text(f.title);
  w.f64(f.title_size_pt);
  w.u32(static_cast<std::uint32_t>(f.rows));
  w.u32(static_cast<std::uint32_t>(f.columns));
  w.boolean(f.share_y);
  w.boolean(f.share_x_by_row);
  w.boolean(f.separator_at.has_value());
  if (f.separator_at) w.f64(*f.separator_at);
  w.f64(f.separator_width_pt);
  w.text(f.notes);
  w.f64(f.notes_size_pt);
  w.count(f.cells.size());
  for (const PlotCell& c : f.cells) write_cell(w, c);
}

Figure read_figure(Reader& r) {
  r.expect(kMagic);
  Figure f;
  f.width_in = r.f64();
  f.height_in = r.f64();
  const std::uint32_t dpi = r.u32();
  for (const double inches : {f.width_in, f.height_in}) {
    // Inches and resolution can each be within bounds and still give too many pixels: 10000 inches
    // at 100 dpi is 1000000 and passes, at 200 dpi it is 2000000, above the limit of 1048576. This
    // must come before the narrowing of dpi to int below.
    if (!(inches > 0 && inches <= kMaxInches) || !(dpi >= 1 && dpi <= kMaxDpi) ||
        inches * dpi > kMaxPixels)
      Reader::refuse(
          fmt::format("{} x {} inches at {} dots per inch", f.width_in, f.height_in, dpi));
  }
  f.dpi = static_cast<int>(dpi);
  f.title = r.text();
  f.title_size_pt = r.size_pt("the title");
  const std::uint32_t rows = r.u32();
  const std::uint32_t columns = r.u32();
  f.share_y = r.boolean();
  f.share_x_by_row = r.boolean();
  if (r.boolean()) f.separator_at = r.unit("the separator's place");
  f.separator_width_pt = r.size_pt("the separator");
  f.notes = r.text();
  f.notes_size_pt = r.size_pt("the notes");
  // A cell takes well over 64 bytes.
  f.cells.resize(r.count(64));
  // The product is taken in 64 bits because 65536 x 65536 would wrap to 0 in 32. The match with
  // the cell count matters because Figure::at computes its index from the columns without a bounds
  // check.
  if (f.dpi <= 0 || rows == 0 || columns == 0 ||
      static_cast<std::uint64_t>(rows) * columns != f.cells.size())
    Reader::fail(fmt::format("{} x {} cells at {} dpi with {} cells given", rows, columns, f.dpi,
                             f.cells.size()));
  f.rows = static_cast<int>(rows);
  f.columns = static_cast<int>(columns);
  for (PlotCell& c : f.cells) c = read_cell(r);
  return f;
}

}  // namespace

std::string encode_figure(const Figure& figure) {
  Writer w;
  write_figure(w, figure);
  // A member of a local object is not moved on return by itself; without std::move the whole
  // buffer would be copied.
  return std::move(w.bytes);
}

// Throws FormatError for malformed or trailing bytes and ValueError for values outside the drawing
// limits.
Figure decode_figure(std::string_view bytes) {
  Reader r(bytes);
  Figure f = read_figure(r);
  r.finish();
  return f;
}

std::string encode_figure_job(const Figure& figure, const std::string& path,
                              const std::string& shown_as, int band_rows, double logical_dpi,
                              int processes) {
  Writer w;
  w.bytes.append(kJobMagic);
  w.text(path);
  w.text(shown_as);
  // A negative number is sent as 0, the default. Cast directly, -1 would become 4294967295, which
  // decode_figure_job rejects; the process count below is treated likewise.
  w.u32(static_cast<std::uint32_t>(std::max(band_rows, 0)));
  w.f64(logical_dpi);
  w.u32(static_cast<std::uint32_t>(std::max(processes, 0)));
  write_figure(w, figure);
  return std::move(w.bytes);
}

FigureJob decode_figure_job(std::string_view bytes) {
  Reader r(bytes);
  r.expect(kJobMagic);
  FigureJob job;
  job.path = r.text();
  job.shown_as = r.text();
  const std::uint32_t band_rows = r.u32();
  // The limit of 2^30 keeps the value within int for the cast that follows.
  if (band_rows > 1u << 30) Reader::fail(fmt::format("bands of {} rows", band_rows));
  job.band_rows = static_cast<int>(band_rows);
  job.logical_dpi = r.f64();
  if (!(job.logical_dpi >= 1 && job.logical_dpi <= 10000))
    Reader::fail(fmt::format("a screen of {} dots per inch", job.logical_dpi));
  const std::uint32_t processes = r.u32();
  if (processes > 1024) Reader::fail(fmt::format("{} drawing processes", processes));
  job.processes = static_cast<int>(processes);
  // The figure comes last and checks its own mark; finish then makes sure that nothing trails it.
  job.figure = read_figure(r);
  r.finish();
  return job;
}

}  // namespace sm
