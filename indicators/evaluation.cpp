#include "indicators/evaluation.h"

#include <fmt/format.h>
#include <unistd.h>

#include <filesystem>
#include <utility>

#include "binout/errors.h"
#include "engine/output_folder.h"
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

// Outputs are drawn into temporary files beside their targets and renamed
// over them only when all are done, so that a failure or a cancel writes
// nothing: neither a partial file nor some outputs of the set.
class OutputSet {
 public:
  OutputSet(fs::path folder, std::vector<fs::path> created)
      : folder_(std::move(folder)), created_(std::move(created)) {}
  OutputSet(const OutputSet&) = delete;
  OutputSet& operator=(const OutputSet&) = delete;
  ~OutputSet() {
    if (!committed_) discard();
  }

  // A temporary path that keeps the name's extension (it chooses the format).
  std::string add(const std::string& name) {
    const fs::path target = folder_ / name;
    const fs::path temp = folder_ / fmt::format(".{}.{}.partial{}", target.stem().string(),
                                                ::getpid(), target.extension().string());
    pending_.emplace_back(temp, target);
    return temp.string();
  }

  std::vector<std::string> commit() {
    std::vector<std::string> written;
    for (auto& [temp, target] : pending_) {
      std::error_code ec;
      fs::rename(temp, target, ec);
      if (ec) {
        throw IOError(fmt::format("cannot write {}: {}", target.string(), ec.message()));
      }
      written.push_back(target.string());
      temp.clear();
    }
    committed_ = true;
    return written;
  }

 private:
  void discard() noexcept {
    std::error_code ec;
    for (const auto& [temp, target] : pending_) {
      if (!temp.empty()) fs::remove(temp, ec);
    }
    // Folders made for this evaluation go again when they stayed empty.
    for (auto it = created_.rbegin(); it != created_.rend(); ++it) fs::remove(*it, ec);
  }

  fs::path folder_;
  std::vector<fs::path> created_;
  std::vector<std::pair<fs::path, fs::path>> pending_;  // temporary, target
  bool committed_ = false;
};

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
  const auto cancelled = [&request] {
    if (request.cancel != nullptr && request.cancel->load())
      throw Cancelled("Evaluation cancelled.");
  };
  std::unique_ptr<BaseIndicator> indicator = make_indicator(request);
  Evaluation out;
  out.indicator_name = indicator->name;
  out.superplot = indicator->run_analysis(request.progress, request.cancel);
  out.scatterplot = indicator->create_four_scatter_plots();
  out.rows = indicator->resframe();
  out.notes = indicator->run_notes();
  out.warnings = indicator->warnings();
  cancelled();
  // An output folder of blanks only is no output folder, for figures and workbook alike.
  const std::string dir = request.settings.save_direc.value_or("");
  if (blank(dir)) return out;
  if (request.writing) request.writing();
  const fs::path folder(dir);
  OutputSet outputs(folder, make_output_folder(folder));
  if (request.save_figure) {
    for (const auto& [figure, name] : {std::pair{&out.superplot, &request.names.superplot},
                                       std::pair{&out.scatterplot, &request.names.scatterplot}}) {
      request.save_figure(*figure, outputs.add(*name), (folder / *name).string());
      out.figures_written.push_back((folder / *name).string());
      cancelled();
    }
  }
  indicator->save_data_frame_to_excel(outputs.add(request.names.workbook));
  cancelled();
  out.written = outputs.commit();
  return out;
}

}  // namespace sm
