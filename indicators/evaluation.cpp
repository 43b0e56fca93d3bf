#include "indicators/evaluation.h"

#include <fmt/format.h>

#include <filesystem>

#include "binout/errors.h"
#include "indicators/nn3_global.h"
#include "indicators/nn3_local.h"
#include "indicators/vezid.h"

namespace sm {

namespace {

namespace fs = std::filesystem;

bool blank(const std::string& s) { return s.find_first_not_of(" \t\r\n\v\f") == std::string::npos; }

std::unique_ptr<BaseIndicator> make_indicator(const EvaluationRequest& r) {
  switch (r.kind) {
    case IndicatorKind::NNGlobal:
      return std::make_unique<NN3_Global>(r.settings, r.use_max_z);
    case IndicatorKind::NNLocal:
      return std::make_unique<NN3_Local>(r.settings);
    case IndicatorKind::VezidLocal:
      return std::make_unique<VezidLocal>(r.settings, r.pretensioning_time,
                                          r.pretensioning_time_excel_file);
    case IndicatorKind::VezidGlobal:
      return std::make_unique<VezidGlobal>(r.settings, r.pretensioning_time,
                                           r.pretensioning_time_excel_file);
  }
  throw ValueError("unknown indicator");
}

// The output folder, created when missing; a file of that name is a file-exists error.
fs::path output_folder(const std::string& dir) {
  fs::path p(dir);
  if (fs::exists(p) && !fs::is_directory(p)) {
    throw FileExistsError(fmt::format("[Errno 17] File exists: '{}'", dir));
  }
  std::error_code ec;
  fs::create_directories(p, ec);
  if (ec) throw IOError(fmt::format("cannot create the output folder {}: {}", dir, ec.message()));
  return p;
}

}  // namespace

OutputNames default_output_names(IndicatorKind kind) {
  const char* stem = kind == IndicatorKind::NNGlobal     ? "Nearest_Node_Global"
                     : kind == IndicatorKind::NNLocal    ? "Nearest_Node_Local"
                     : kind == IndicatorKind::VezidLocal ? "Vezid_Local"
                                                         : "Vezid_Global";
  return {fmt::format("{}_Superplot.png", stem), fmt::format("{}_Scatterplot.png", stem),
          fmt::format("{}_Detail_Output.xlsx", stem)};
}

Evaluation evaluate(const EvaluationRequest& request) {
  std::unique_ptr<BaseIndicator> indicator = make_indicator(request);
  Evaluation out;
  out.indicator_name = indicator->name;
  out.superplot = indicator->run_analysis(request.progress);
  out.scatterplot = indicator->create_four_scatter_plots();
  out.rows = indicator->resframe();
  out.notes = indicator->run_notes();
  out.warnings = indicator->warnings();
  // An output folder of blanks only is no output folder, for figures and workbook alike.
  const std::string dir = request.settings.save_direc.value_or("");
  if (!blank(dir)) {
    const fs::path folder = output_folder(dir);
    if (request.save_figure) {
      const std::string superplot = (folder / request.names.superplot).string();
      request.save_figure(out.superplot, superplot);
      out.written.push_back(superplot);
      const std::string scatter = (folder / request.names.scatterplot).string();
      request.save_figure(out.scatterplot, scatter);
      out.written.push_back(scatter);
    }
    const std::string workbook = (folder / request.names.workbook).string();
    indicator->save_data_frame_to_excel(workbook);
    out.written.push_back(workbook);
  }
  return out;
}

}  // namespace sm
