/*
 * Holds the parts that the HTML reports share: style, script, head and foot, number cells, figures
 * and the policy that limits what the page may load and run. A report calls page_start, streams
 * its own sections and finishes with page_end, all into one stream. The cells and figures carry
 * data attributes that the script reads for sorting and for leading from a figure's point to its
 * table row, so attribute names must change in both places. The policy allows the script by its
 * digest, which is worked out from the same constant that page_end writes.
 */
#include "report/html_page.h"

#include <fmt/format.h>
#include <openssl/evp.h>

#include <cmath>
#include <cstring>
#include <ctime>

#include "results/shown_number.h"

namespace sm {

namespace {

// The class names here are those that the report sections and the script put on their elements:
// num for number cells, miss for marked rows, pointed for the row a click has led to.
const char* kStyle = R"(
body{font-family:"DejaVu Sans",Arial,sans-serif;margin:2em;color:#222}
h1{font-size:1.5em}h2{font-size:1.2em;margin-top:2em;border-bottom:1px solid #ccc}
table{border-collapse:collapse;font-size:.9em}th,td{border:1px solid #ccc;padding:.2em .5em;text-align:left}
table.result-table th{cursor:pointer;background:#f2f2f2;max-width:9em;vertical-align:bottom}
table.result-table th:hover{background:#e0e0e0}.wide{overflow-x:auto;max-width:100%}
tr.pointed td{outline:2px solid #1f77b4;background:#e8f1fa}
figure.vector svg{max-width:100%;height:auto;border:1px solid #ddd}figure.vector circle{cursor:pointer}
tr.miss td{background:#fde2e2}tr.unhealthy td{color:#8a4b00;font-style:italic}td.num{text-align:right;font-variant-numeric:tabular-nums}
figure{margin:1em 0}figure img{max-width:100%;border:1px solid #ddd}
pre{white-space:pre-wrap;background:#f7f7f7;padding:.5em}input[type=search]{margin:.5em 0;padding:.2em;width:20em}
)";

// Every result table sorts by a heading (numbers by their full value, again:
// the other way) and has its filter box; a click on a run's point of a
// figure scrolls the run's row of the figure's table into view and marks it.
const char* kScript = R"(
(function(){
  function value(cell){
    var v=cell.getAttribute('data-value');
    return v!==null?v:cell.textContent;
  }
  function sortable(table){
    var body=table.tBodies[0];
    var heads=table.tHead.rows[0].cells;
    for(var i=0;i<heads.length;i++){(function(col,th){
      th.addEventListener('click',function(){
        var up=th.getAttribute('aria-sort')!=='ascending';
        for(var k=0;k<heads.length;k++)heads[k].removeAttribute('aria-sort');
        th.setAttribute('aria-sort',up?'ascending':'descending');
        var rows=Array.prototype.slice.call(body.rows);
        var numeric=th.getAttribute('data-type')==='number';
        rows.sort(function(a,b){
          var x=value(a.cells[col]),y=value(b.cells[col]);
          var r=numeric?(parseFloat(x)-parseFloat(y)):x.localeCompare(y);
          if(numeric&&isNaN(r))r=isNaN(parseFloat(x))?(isNaN(parseFloat(y))?0:1):-1;
          return up?r:-r;});
        rows.forEach(function(r){body.appendChild(r);});
      });})(i,heads[i]);}
    var filter=document.getElementById(table.getAttribute('data-filter'));
    if(filter)filter.addEventListener('input',function(){
      var words=filter.value.trim().toLowerCase();
      Array.prototype.forEach.call(body.rows,function(r){
        r.hidden=words!==''&&r.textContent.toLowerCase().indexOf(words)<0;});
    });
  }
  Array.prototype.forEach.call(document.querySelectorAll('table.result-table'),sortable);
  document.addEventListener('click',function(e){
    var point=e.target.closest?e.target.closest('[data-run]'):null;
    var holder=point?point.closest('[data-table]'):null;
    var table=holder?document.getElementById(holder.getAttribute('data-table')):null;
    if(!table||point.tagName.toLowerCase()==='tr')return;
    var row=table.querySelector('tr[data-run="'+point.getAttribute('data-run')+'"]');
    if(!row)return;
    row.hidden=false;
    row.scrollIntoView({block:'center'});
    Array.prototype.forEach.call(table.querySelectorAll('tr.pointed'),function(r){
      r.classList.remove('pointed');});
    row.classList.add('pointed');
  });
})();
)";

}  // namespace

std::string base64(const std::string& bytes) {
  // Base64 makes four characters of every three bytes or part of three, and EVP_EncodeBlock adds a
  // closing zero byte, hence the one extra. Four bytes give 4 * 2 + 1 = 9 places; the call returns
  // 8 and the resize cuts the zero off. Empty input gives an empty string.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()),
                                static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// The policy stands ahead of the style and the body because a policy in a meta element applies
// only to what follows it.
void page_start(std::ostringstream& h, const std::string& title) {
  h << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
    << "<meta http-equiv=\"Content-Security-Policy\" content=\"" << content_security_policy()
    << "\">\n<title>" << escaped(title) << "</title>\n<style>" << kStyle
    << "</style>\n</head>\n<body>\n";
}

// The script comes last because it looks up the tables as soon as it runs, and they must exist by
// then. It has to stand between its tags exactly as in the constant: one added blank or line break
// would change its digest, and the browser would refuse to run it.
void page_end(std::ostringstream& h, const std::string& data_id, const std::string& json) {
  h << "<script type=\"application/json\" id=\"" << escaped(data_id) << "\">"
    << script_safe_json(json) << "</script>\n<script>" << kScript
    << "</script>\n</body>\n</html>\n";
}

// Shows the short form but keeps the full value twice: in data-value, by which the script sorts,
// and in the title, which shows as a tooltip. Two values that look alike when rounded thus still
// sort correctly.
std::string number_cell(double v) {
  const std::string full = fmt::format("{}", v);
  return "<td class=\"num\" data-value=\"" + full + "\" title=\"" + full + "\">" + shown_number(v) +
         "</td>";
}

// Both ends are kept in full in the attributes, while the text shows them shortened.
std::string interval_cell(double low, double high) {
  const std::string l = fmt::format("{}", low), h = fmt::format("{}", high);
  return "<td class=\"num\" data-low=\"" + l + "\" data-high=\"" + h + "\" title=\"" + l + " – " +
         h + "\">" + shown_number(low) + " – " + shown_number(high) + "</td>";
}

// Puts the drawing into the page as elements rather than as an image, so that the script can
// receive clicks on its points.
void svg_figure(std::ostringstream& h, const std::string& bytes, const std::string& name,
                const std::string& table_id) {
  // What precedes the svg tag, such as an XML declaration, has no place inside an HTML body and is
  // dropped. Bytes without such a tag, empty ones included, become a figure marked as not drawn.
  const std::size_t start = bytes.find("<svg");
  if (start == std::string::npos) {
    figure(h, "", name);
    return;
  }
  std::string svg = bytes.substr(start);
  // As wide as the page allows, its own shape kept by its viewBox.
  const std::size_t open_end = svg.find('>');
  // Only the opening tag is searched, so the sizes of shapes inside the drawing stay. The blank
  // before each name keeps an attribute such as stroke-width from matching.
  std::string open = svg.substr(0, open_end);
  for (const std::string attribute : {" width=\"", " height=\""}) {
    const std::size_t at = open.find(attribute);
    if (at == std::string::npos) continue;
    const std::size_t close = open.find('"', at + attribute.size());
    // Erases from the blank through the closing quote, which leaves the neighbouring attributes
    // intact.
    if (close != std::string::npos) open.erase(at, close + 1 - at);
  }
  // The remainder starts at the closing bracket of the opening tag, so the new attributes land
  // inside it.
  svg = open + " width=\"100%\" role=\"img\" aria-label=\"" + escaped(name) + "\"" +
        svg.substr(open_end);
  // The figure's own title and description would be every point's tooltip.
  const std::size_t points = svg.find("<g class=\"points\">");
  for (const std::string tag : {"title", "desc"}) {
    const std::size_t at = svg.find("<" + tag + ">");
    if (at == std::string::npos || (points != std::string::npos && at > points)) continue;
    const std::size_t end = svg.find("</" + tag + ">", at);
    // The closing tag is three characters longer than the name, so for desc seven characters go
    // with it.
    if (end != std::string::npos) svg.erase(at, end + tag.size() + 3 - at);
  }
  // data-table names the table whose rows the points belong to; the script climbs from a clicked
  // point to this attribute.
  h << "<figure class=\"vector\" data-table=\"" << escaped(table_id) << "\">" << svg
    << "<figcaption>" << escaped(name) << "</figcaption></figure>\n";
}

// Embeds the image as a data address, which keeps the report in one file and is the only image
// source the policy allows. Empty bytes give a note in its place, which svg_figure also uses.
void figure(std::ostringstream& h, const std::string& png, const std::string& name) {
  h << "<figure>";
  if (png.empty()) {
    h << "<p>(not drawn)</p>";
  } else {
    h << "<img alt=\"" << escaped(name) << "\" src=\"data:image/png;base64," << base64(png)
      << "\">";
  }
  h << "<figcaption>" << escaped(name) << "</figcaption></figure>\n";
}

std::string script_safe_json(const std::string& json) {
  // Inside a string (the only place JSON has them) each may be written as
  // \u and its code: the same JSON, and no text in it can end the element,
  // open a comment or a script in it, or end a line in a script.
  std::string out;
  out.reserve(json.size());
  for (std::size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (c == '<') {
      out += "\\u003c";
    } else if (c == '>') {
      out += "\\u003e";
    } else if (c == '&') {
      out += "\\u0026";
    } else if (c == '\xe2' && i + 2 < json.size() && json[i + 1] == '\x80' &&
               (json[i + 2] == '\xa8' || json[i + 2] == '\xa9')) {
      // The line and paragraph separators U+2028 and U+2029 are three bytes in UTF-8, e2 80 a8 and
      // e2 80 a9. The whole sequence is replaced, so the index skips its other two bytes; any
      // other sequence starting with e2 is copied as it is.
      out += json[i + 2] == '\xa8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

std::string content_security_policy() {
  // The one inline script is allowed by its digest, so that no other can run.
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // The digest covers the constant up to its closing zero, line breaks included, which is what the
  // browser hashes between the script tags. It is computed on each call, so an edit to the script
  // needs no change here.
  EVP_Digest(kScript, std::strlen(kScript), digest, &length, EVP_sha256(), nullptr);
  const std::string hash = base64(std::string(reinterpret_cast<const char*>(digest), length));
  return "default-src 'none'; img-src data:; style-src 'unsafe-inline'; script-src 'sha256-" +
         hash + "'; base-uri 'none'; form-action 'none'";
}

std::string now_iso8601() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
  std::string s(text);
  // A text too short to end in a four-digit offset is returned as it is, which also keeps the
  // subtraction below from wrapping round.
  if (s.size() < 5) return s;
  return s.substr(0, s.size() - 2) + ":" + s.substr(s.size() - 2);  // +0100 -> +01:00
}

}  // namespace sm
