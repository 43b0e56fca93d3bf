/*
 * Writes proposals and predictions as CSV and JSON text. Both CSV forms build their lines from
 * next_run_columns and next_run_values, whose orders have to agree, because no name ties a value
 * to its heading. The JSON forms build ordered objects, so members appear in the order they are
 * assigned here, and json_text lays them out. The functions return text and leave writing the file
 * to their caller.
 */
#include "study/next_runs_output.h"

#include "results/result_csv.h"
#include "study/design_json.h"
#include "study/json_text.h"

namespace sm {

namespace {

using Json = nlohmann::ordered_json;

// Each field is passed through csv_field on its own, headings included, since a parameter's name
// comes from the user's table.
std::string line_of(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += ',';
    line += csv_field(fields[i]);
  }
  return line + "\n";
}

std::vector<std::string> fields(const ProposedPoint& p) {
  std::vector<std::string> f = {std::to_string(p.run)};
  for (const double v : next_run_values(p)) f.push_back(real_text(v));
  return f;
}

// A U of infinity, which a sigma of 0 gives, comes out as null in the text, as JSON has no number
// for it.
Json side_object(const SidePrediction& s) {
  return {{"mu", s.at.mu}, {"sigma", s.at.sigma}, {"u", s.u}};
}

}  // namespace

std::vector<std::string> next_run_columns(const std::vector<std::string>& parameters) {
  std::vector<std::string> h = {"Simulation run"};
  // One column for the run, one per parameter and six for the sides: two parameters make 1 + 2 + 6
  // = 9. A change of order here needs the same change in next_run_values.
  h.insert(h.end(), parameters.begin(), parameters.end());
  for (const char* side : {"Left", "Right"})
    for (const char* what : {"mu", "sigma", "U"}) h.push_back(std::string(side) + " " + what);
  return h;
}

std::vector<double> next_run_values(const ProposedPoint& p) {
  std::vector<double> v = p.x;
  for (const SidePrediction* s : {&p.left, &p.right}) {
    v.push_back(s->at.mu);
    v.push_back(s->at.sigma);
    v.push_back(s->u);
  }
  return v;
}

const char* predicted_class(const ProposedPoint& p) {
  // The comparison is strict, so a mu of exactly 0 on both sides is "no".
  return p.left.at.mu < 0 || p.right.at.mu < 0 ? "yes" : "no";
}

std::string next_runs_csv(const NextRuns& next) {
  std::string text = line_of(next_run_columns(next.parameters));
  for (const ProposedPoint& p : next.runs) text += line_of(fields(p));
  return text;
}

std::string predictions_csv(const std::vector<std::string>& parameters,
                            const std::vector<ProposedPoint>& points) {
  std::vector<std::string> h = next_run_columns(parameters);
  h.push_back("Class");
  std::string text = line_of(h);
  for (const ProposedPoint& p : points) {
    std::vector<std::string> f = fields(p);
    // Appended last, to stand under the "Class" heading appended last above.
    f.push_back(predicted_class(p));
    text += line_of(f);
  }
  return text;
}

std::string predictions_json(const std::vector<ProposedPoint>& points) {
  Json list = Json::array();
  for (const ProposedPoint& p : points)
    list.push_back({{"Simulation run", p.run},
                    {"left", side_object(p.left)},
                    {"right", side_object(p.right)},
                    {"class", predicted_class(p)}});
  return json_text(Json{{"points", std::move(list)}});
}

std::string next_runs_json(const DesignStudy& d, const NextRuns& next) {
  Json j;
  j["indicator"] = indicator_info(d.kind).key;
  j["parameters"] = next.parameters;
  // Which runs the models are of: the study's, less those its health exclusion left out.
  j["studied_runs"] = d.runs;
  j["health_exclusion"] = to_text(d.exclusion);
  j["left_out"] = d.left_out;
  Json bounds = Json::object();
  // Keyed by the parameter's name; a bound without a step has null there, so the member is present
  // either way.
  for (const ParameterBound& b : next.bounds)
    bounds[b.parameter] = {
        {"min", b.min}, {"max", b.max}, {"step", b.step ? Json(*b.step) : Json(nullptr)}};
  j["bounds"] = std::move(bounds);
  j["candidates"] = next.candidates;
  j["least_distance"] = kNextRunLeastDistance;
  j["expected_misclassified_share"] = next.expected_misclassified;
  j["least_u"] = next.least_u;
  // The smallest U over the candidates exceeding the limit means that each of them does; a least U
  // of exactly 2 is not enough.
  j["enough"] = next.least_u > kNextRunsEnoughU;
  j["warnings"] = next.warnings;
  j["left"] = design_side_json(d, d.left);
  j["right"] = design_side_json(d, d.right);
  Json runs = Json::array();
  for (const ProposedPoint& p : next.runs) {
    Json r;
    r["Simulation run"] = p.run;
    Json x = Json::object();
    for (std::size_t k = 0; k < next.parameters.size(); ++k) x[next.parameters[k]] = p.x[k];
    r["parameters"] = std::move(x);
    r["left"] = side_object(p.left);
    r["right"] = side_object(p.right);
    runs.push_back(std::move(r));
  }
  j["runs"] = std::move(runs);
  return json_text(j);
}

}  // namespace sm
