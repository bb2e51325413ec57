// The picture of a league's summary: on the left how often each goal
// difference came up, on the right the mean goal difference with its 95 %
// interval, over the seed pairs and for each side.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "summary.h"
#include "svg.h"

namespace league {
namespace {

// The colours of matchsim's pictures: A as its left team, B as its right.
constexpr const char* kColourA = "#4cc9f0";
constexpr const char* kColourB = "#ff7b3a";
constexpr const char* kBackground = "#111a22";
constexpr const char* kText = "#f4f7f2";
constexpr const char* kMuted = "#9fb0bf";
constexpr const char* kFaint = "#6f8191";
constexpr const char* kGrid = "#2a3845";

constexpr double kWidth = 880.0;
constexpr double kHeight = 520.0;
// The histogram's plot area.
constexpr double kBarsLeft = 70.0;
constexpr double kBarsRight = 470.0;
// SVG's y grows downwards, so the bottom has the larger number. Both plots use this pair, which
// keeps them level with each other.
constexpr double kPlotTop = 130.0;
constexpr double kPlotBottom = 400.0;
// The intervals' plot area.
constexpr double kMeansLeft = 540.0;
constexpr double kMeansRight = 850.0;

// Coordinates to a tenth of a unit: 57.14 gives "57.1".
std::string F(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// `body` and `attributes` go in as they are. That lets a caller pass markup such as a coloured
// tspan, but text that may hold "&" or "<" must be escaped before it gets here, as Shown does.
std::string Text(double x, double y, const std::string& body, const std::string& attributes) {
  return "<text x=\"" + F(x) + "\" y=\"" + F(y) + "\" " + attributes + ">" + body + "</text>\n";
}

std::string Line(double x1, double y1, double x2, double y2, const std::string& attributes) {
  return "<line x1=\"" + F(x1) + "\" y1=\"" + F(y1) + "\" x2=\"" + F(x2) + "\" y2=\"" + F(y2) + "\" " +
         attributes + "/>\n";
}

// A command as a picture shows it: escaped, and cut short when long.
std::string Shown(const std::string& command, std::size_t most) {
  // `most` counts bytes before escaping. With 110, a command of 110 bytes stays whole, and one of
  // 111 keeps at most 109 and gets an ellipsis.
  if (command.size() <= most) return matchsim::XmlEscape(command);
  // Cut before a character, never inside one of UTF-8's multi-byte ones.
  std::size_t cut = most - 1;
  while (cut > 0 && (static_cast<unsigned char>(command[cut]) & 0xC0) == 0x80) --cut;
  // Escaping comes after the cut: the other way round the cut could split an entity such as
  // "&amp;" and leave broken XML.
  return matchsim::XmlEscape(command.substr(0, cut)) + "\u2026";
}

// A scale's mark: "0", "+1", "-0.5".
std::string TickLabel(double value) {
  // "%+g" would write zero as "+0".
  if (std::fabs(value) < 1e-9) return "0";
  char text[32];
  std::snprintf(text, sizeof text, "%+g", value);
  return text;
}

// A step for about `lines` grid lines up to `top`: 1, 2 or 5 times a power
// of ten.
double NiceStep(double top, int lines) {
  // The floor of 1e-9 keeps the logarithm away from 0. For a top of 13 and 5 lines raw is 2.6 and
  // power 1; the factors 1 and 2 fall short, so the step is 5.
  const double raw = std::max(top / lines, 1e-9);
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double factor : {1.0, 2.0, 5.0}) {
    if (factor * power >= raw) return factor * power;
  }
  // Reached when raw lies above 5 times the power: 7.4 gives 10.
  return 10.0 * power;
}

std::string Histogram(const Summary& s) {
  std::string svg;
  // The starting values give a league with few or no results the columns -3 to +3, and a tallest
  // of 1 keeps `top` above 0, by which y divides.
  int lowest = -3;
  int highest = 3;
  int tallest = 1;
  for (const auto& [difference, count] : s.histogram) {
    lowest = std::min(lowest, difference);
    highest = std::max(highest, difference);
    tallest = std::max(tallest, count);
  }
  // Matches are whole, so grid lines closer than 1 would make no sense: a tallest of 2 would get a
  // step of 0.5, which is raised to 1. Rounding up to whole steps then puts a line at or above the
  // tallest bar: 13 has step 5 and top 15.
  const double step = std::max(1.0, NiceStep(tallest, 5));
  const double top = std::ceil(tallest / step) * step;
  // Maps 0 to the bottom of the plot and `top` to its upper edge: with a top of 15, a count of 5
  // lies at 400 - 270 * 5 / 15 = 310.
  auto y = [&](double count) { return kPlotBottom - (kPlotBottom - kPlotTop) * count / top; };
  svg += Text(kBarsLeft, kPlotTop - 26, "How often each goal difference came up",
              "font-size=\"16\" fill=\"" + std::string(kText) + "\"");
  // The small allowance keeps the line at `top` itself from being lost to rounding.
  for (int k = 0; k * step <= top + 1e-9; ++k) {
    const double tick = k * step;
    svg += Line(kBarsLeft, y(tick), kBarsRight, y(tick),
                "stroke=\"" + std::string(kGrid) + "\" stroke-width=\"1\"");
    svg += Text(kBarsLeft - 8, y(tick) + 4, std::to_string(std::lround(tick)),
                "text-anchor=\"end\" font-size=\"12\" fill=\"" + std::string(kFaint) + "\"");
  }
  const int columns = highest - lowest + 1;
  const double slot = (kBarsRight - kBarsLeft) / columns;
  for (int d = lowest; d <= highest; ++d) {
    const double x = kBarsLeft + (d - lowest) * slot;
    // A difference that never came up has no entry in the map. It still gets its column and label,
    // so that the axis has no gaps, but no bar.
    const auto found = s.histogram.find(d);
    const int count = found == s.histogram.end() ? 0 : found->second;
    const char* colour = d > 0 ? kColourA : d < 0 ? kColourB : kMuted;
    if (count > 0) {
      // The bar takes the middle 76 % of its slot, leaving 12 % free on either side.
      svg += "<rect x=\"" + F(x + slot * 0.12) + "\" y=\"" + F(y(count)) + "\" width=\"" + F(slot * 0.76) +
             "\" height=\"" + F(kPlotBottom - y(count)) + "\" rx=\"3\" fill=\"" + colour + "\"/>\n";
      svg += Text(x + slot / 2, y(count) - 6, std::to_string(count),
                  "text-anchor=\"middle\" font-size=\"13\" fill=\"" + std::string(kText) + "\"");
    }
    svg += Text(x + slot / 2, kPlotBottom + 20, (d > 0 ? "+" : "") + std::to_string(d),
                "text-anchor=\"middle\" font-size=\"13\" fill=\"" + std::string(kMuted) + "\"");
  }
  svg += Line(kBarsLeft, kPlotBottom, kBarsRight, kPlotBottom, "stroke=\"" + std::string(kMuted) + "\"");
  svg += Text((kBarsLeft + kBarsRight) / 2, kPlotBottom + 44,
              "goals of A less goals of B, per match (" + std::to_string(s.all.matches) + " matches)",
              "text-anchor=\"middle\" font-size=\"13\" fill=\"" + std::string(kMuted) + "\"");
  // The rotation is given the text's own anchor as its centre, so both must move together; without
  // a centre the label would swing about the picture's origin.
  svg += Text(kBarsLeft - 44, (kPlotTop + kPlotBottom) / 2, "matches",
              "text-anchor=\"middle\" font-size=\"12\" fill=\"" + std::string(kFaint) +
                  "\" transform=\"rotate(-90 " + F(kBarsLeft - 44) + " " + F((kPlotTop + kPlotBottom) / 2) +
                  ")\"");
  return svg;
}

std::string Means(const Summary& s) {
  struct Row {
    const char* label;
    // A reference into the Summary, so the rows must not outlive `s`.
    const Estimate& e;
    std::string note;
  };
  const Row rows[] = {
      {"both sides", s.pairs, "over " + std::to_string(s.pairs.n) + " seed pairs"},
      {"A on the left", s.aLeft.difference, "over " + std::to_string(s.aLeft.matches) + " matches"},
      {"A on the right", s.aRight.difference, "over " + std::to_string(s.aRight.matches) + " matches"},
  };
  // A scale even about 0 that holds every interval, at least -1 to +1.
  double reach = 1.0;
  // Rows with one sample have low and high at the mean, so their dot fits on the scale too; rows
  // without samples add only 0.
  for (const Row& row : rows) reach = std::max({reach, std::fabs(row.e.low), std::fabs(row.e.high)});
  // A reach of 2.3 has step 2 and is widened to 4, so the scale ends on a tick at both sides.
  const double step = NiceStep(reach, 2);
  reach = std::ceil(reach / step) * step;
  // 0 lies in the middle, at 695, and `reach` at the right edge, 850: with a reach of 4, +2 lands
  // at 772.5.
  auto x = [&](double value) {
    return (kMeansLeft + kMeansRight) / 2 + (kMeansRight - kMeansLeft) / 2 * value / reach;
  };

  std::string svg;
  svg += Text(kMeansLeft, kPlotTop - 26, "Mean goal difference, 95 % interval",
              "font-size=\"16\" fill=\"" + std::string(kText) + "\"");
  // The reach is a whole number of steps, but the quotient may come out a hair below it; a bare
  // cast would then drop the outermost ticks.
  const int ticks = static_cast<int>(std::lround(reach / step));
  for (int k = -ticks; k <= ticks; ++k) {
    const double tick = k * step;
    // The line at 0 is dashed and lighter than the others, since whether an interval crosses it is
    // what the plot is read for.
    svg += Line(x(tick), kPlotTop, x(tick), kPlotBottom,
                "stroke=\"" + std::string(k == 0 ? kMuted : kGrid) + "\" stroke-width=\"1\"" +
                    (k == 0 ? " stroke-dasharray=\"4 4\"" : ""));
    svg += Text(x(tick), kPlotBottom + 20, TickLabel(tick),
                "text-anchor=\"middle\" font-size=\"13\" fill=\"" + std::string(kMuted) + "\"");
  }
  svg += Text(kMeansLeft + 4, kPlotBottom + 44, "\u2190 B better",
              "font-size=\"13\" fill=\"" + std::string(kColourB) + "\"");
  svg += Text(kMeansRight - 4, kPlotBottom + 44, "A better \u2192",
              "text-anchor=\"end\" font-size=\"13\" fill=\"" + std::string(kColourA) + "\"");
  const double rowHeight = (kPlotBottom - kPlotTop) / 3;
  for (int i = 0; i < 3; ++i) {
    const Row& row = rows[i];
    // The middle of each row: with rows 90 high, 175, 265 and 355.
    const double y = kPlotTop + rowHeight * (i + 0.5);
    svg += Text(kMeansLeft, y - 22, std::string(row.label) + "  \u00b7  " + row.note,
                "font-size=\"13\" fill=\"" + std::string(kMuted) + "\"");
    // An empty Estimate has a mean of 0, and drawing it would look like an even result.
    if (row.e.n == 0) {
      svg += Text(x(0) + 8, y + 5, "no matches", "font-size=\"13\" fill=\"" + std::string(kFaint) + "\"");
      continue;
    }
    // The same strict tests as the verdict in the text: an interval that holds or touches 0 takes
    // the neutral colour.
    const char* colour = row.e.low > 0 ? kColourA : row.e.high < 0 ? kColourB : kText;
    if (row.e.hasInterval()) {
      const std::string stroke =
          "stroke=\"" + std::string(colour) + "\" stroke-width=\"3\" stroke-linecap=\"round\"";
      svg += Line(x(row.e.low), y, x(row.e.high), y, stroke);
      svg += Line(x(row.e.low), y - 8, x(row.e.low), y + 8, stroke);
      svg += Line(x(row.e.high), y - 8, x(row.e.high), y + 8, stroke);
    }
    // Drawn after the bar so that it lies on top, with a rim in the background's colour to set it
    // off.
    svg += "<circle cx=\"" + F(x(row.e.mean)) + "\" cy=\"" + F(y) + "\" r=\"6\" fill=\"" + colour +
           "\" stroke=\"" + kBackground + "\" stroke-width=\"2\"/>\n";
    const std::string numbers = Signed(row.e.mean) + (row.e.hasInterval() ? "  [" + Signed(row.e.low) + ", " +
                                                                                Signed(row.e.high) + "]"
                                                                          : "  (no interval)");
    // Under the bar: above it the row's label needs the width.
    svg += Text(kMeansRight, y + 28, numbers,
                "text-anchor=\"end\" font-size=\"13\" fill=\"" + std::string(kText) + "\"");
  }
  return svg;
}

}  // namespace

std::string SummarySvg(const Summary& s) {
  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + F(kWidth) + "\" height=\"" + F(kHeight) +
         "\" viewBox=\"0 0 " + F(kWidth) + " " + F(kHeight) +
         "\" font-family=\"DejaVu Sans, Helvetica, Arial, sans-serif\">\n";
  // SVG paints in document order, so the background has to come before everything else.
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"" + std::string(kBackground) + "\"/>\n";
  // The record, then what was played.
  svg += "<text x=\"" + F(kWidth / 2) +
         "\" y=\"40\" text-anchor=\"middle\" font-size=\"26\" font-weight=\"bold\" fill=\"" + kText +
         "\"><tspan fill=\"" + kColourA + "\">A</tspan> won " + std::to_string(s.all.wins) + ", drew " +
         std::to_string(s.all.draws) + ", lost " + std::to_string(s.all.losses) + " against <tspan fill=\"" +
         kColourB + "\">B</tspan>  \u00b7  goals " + std::to_string(s.all.goalsFor) + " : " +
         std::to_string(s.all.goalsAgainst) + "</text>\n";
  const LeagueConfig& c = s.config;
  std::string played = std::to_string(s.all.matches) + " of " + std::to_string(s.expected()) +
                       " matches  \u00b7  " + std::to_string(c.players) + " against " +
                       std::to_string(c.players) + "  \u00b7  " + std::to_string(c.cycles) +
                       " cycles  \u00b7  noise " + ShortNumber(c.noise) + "  \u00b7  seeds " +
                       std::to_string(s.seeds.first) + "\u2013" + std::to_string(s.seeds.last) +
                       ", each with A on either side";
  svg += Text(kWidth / 2, 68, played,
              "text-anchor=\"middle\" font-size=\"14\" fill=\"" + std::string(kMuted) + "\"");
  svg += Histogram(s);
  svg += Means(s);
  // The commands are free text and pass through Shown, while the tspan around the letter has to
  // stay markup; that is why only part of the body is escaped.
  svg += Text(24, kHeight - 40, "<tspan fill=\"" + std::string(kColourA) + "\">A</tspan>  " + Shown(c.a, 110),
              "font-size=\"13\" fill=\"" + std::string(kMuted) + "\"");
  svg += Text(24, kHeight - 18, "<tspan fill=\"" + std::string(kColourB) + "\">B</tspan>  " + Shown(c.b, 110),
              "font-size=\"13\" fill=\"" + std::string(kMuted) + "\"");
  svg += "</svg>\n";
  return svg;
}

}  // namespace league
