#include "report/html_page.h"

#include <fmt/format.h>
#include <openssl/evp.h>

#include <cmath>
#include <cstring>
#include <ctime>

namespace sm {

namespace {

const char* kStyle = R"(
body{font-family:"DejaVu Sans",Arial,sans-serif;margin:2em;color:#222}
h1{font-size:1.5em}h2{font-size:1.2em;margin-top:2em;border-bottom:1px solid #ccc}
table{border-collapse:collapse;font-size:.9em}th,td{border:1px solid #ccc;padding:.2em .5em;text-align:left}
#result-table th{cursor:pointer;background:#f2f2f2}#result-table th:hover{background:#e0e0e0}
tr.miss td{background:#fde2e2}tr.unhealthy td{color:#8a4b00;font-style:italic}td.num{text-align:right;font-variant-numeric:tabular-nums}
figure{margin:1em 0}figure img{max-width:100%;border:1px solid #ddd}
pre{white-space:pre-wrap;background:#f7f7f7;padding:.5em}#filter{margin:.5em 0;padding:.2em;width:20em}
)";

// Sorting by a heading (numbers as numbers, again: the other way) and the filter box.
const char* kScript = R"(
(function(){
  var table=document.getElementById('result-table');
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
        var x=a.cells[col].textContent,y=b.cells[col].textContent;
        var r=numeric?(parseFloat(x)-parseFloat(y)):x.localeCompare(y);
        if(numeric&&isNaN(r))r=isNaN(parseFloat(x))?(isNaN(parseFloat(y))?0:1):-1;
        return up?r:-r;});
      rows.forEach(function(r){body.appendChild(r);});
    });})(i,heads[i]);}
  var filter=document.getElementById('filter');
  filter.addEventListener('input',function(){
    var words=filter.value.trim().toLowerCase();
    Array.prototype.forEach.call(body.rows,function(r){
      r.hidden=words!==''&&r.textContent.toLowerCase().indexOf(words)<0;});
  });
})();
)";

}  // namespace

std::string escaped(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string base64(const std::string& bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()),
                                static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::string number(double v, const char* format) {
  return std::isfinite(v) ? fmt::format(fmt::runtime(format), v) : "n/a";
}

std::string ratio(double v) { return std::isnan(v) ? "n/a" : fmt::format("{:.3f}", v); }

void page_start(std::ostringstream& h, const std::string& title) {
  h << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
    << "<meta http-equiv=\"Content-Security-Policy\" content=\"" << content_security_policy()
    << "\">\n<title>" << escaped(title) << "</title>\n<style>" << kStyle
    << "</style>\n</head>\n<body>\n";
}

void page_end(std::ostringstream& h, const std::string& data_id, const std::string& json) {
  h << "<script type=\"application/json\" id=\"" << escaped(data_id) << "\">"
    << script_safe_json(json) << "</script>\n<script>" << kScript
    << "</script>\n</body>\n</html>\n";
}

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
  if (s.size() < 5) return s;
  return s.substr(0, s.size() - 2) + ":" + s.substr(s.size() - 2);  // +0100 -> +01:00
}

}  // namespace sm
