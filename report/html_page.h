// The parts every HTML page of this program shares: text made safe for
// markup and for a script element, images as data: URIs, the style, the one
// script (sorting the table "result-table" by a heading, the filter box)
// and the policy that lets only it run and nothing be fetched.
#pragma once

#include <sstream>
#include <string>

#include "base/markup_text.h"

namespace sm {

std::string base64(const std::string& bytes);

// The page up to the start of its body: the policy, the title, the style.
void page_start(std::ostringstream& h, const std::string& title);

// The JSON in <script type="application/json" id=`data_id`>, the page's
// script, and the end of the page.
void page_end(std::ostringstream& h, const std::string& data_id, const std::string& json);

// A figure from PNG bytes, "(not drawn)" when there are none.
void figure(std::ostringstream& h, const std::string& png, const std::string& name);

// A table cell of a number shown for reading (shown_number), its every digit
// in data-value (what sorting orders by) and in its title.
std::string number_cell(double value);
// An interval's cell "low – high" so shown, its ends' every digit in
// data-low and data-high and in its title.
std::string interval_cell(double low, double high);

// A figure from the drawer's SVG, inline, as wide as the page allows: its
// text stays text, each run's point tells its run on hover and, clicked,
// scrolls the run's row of the table `table_id` into view. "(not drawn)"
// without bytes.
void svg_figure(std::ostringstream& h, const std::string& svg, const std::string& name,
                const std::string& table_id);

// JSON that can stand inside a <script> element: "<", ">", "&", U+2028 and
// U+2029 written as \u escapes (the same JSON once parsed).
std::string script_safe_json(const std::string& json);

// The pages' policy: nothing from the network, images only from the page,
// and of scripts only the page's own (by its SHA-256).
std::string content_security_policy();

// Now, local time, ISO 8601 with the zone ("2026-12-15T18:15:10+01:00").
std::string now_iso8601();

}  // namespace sm
