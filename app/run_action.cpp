// The run action's shared parts: settings read from the widgets and converted,
// then the evaluation with its status line and dialogs.
#include <QLineEdit>
#include <filesystem>
#include <iostream>

#include "app/base_tab.h"
#include "app/error_dialog.h"
#include "app/form_values.h"
#include "binout/errors.h"
#include "plot/figure_export.h"

namespace sm {

namespace {

std::optional<std::string> text_of(const QLineEdit* e) {
  if (e == nullptr) return std::nullopt;
  return e->text().toStdString();
}

}  // namespace

std::optional<EvaluationRequest> BaseTab::gather_request(IndicatorKind kind) const {
  EvaluationRequest r;
  r.kind = kind;
  AnalysisSettings& s = r.settings;
  const bool one = sim_run_type == "One Simulation Run";
  s.one_sim_run = one;
  if (one) {
    s.one_sim_direc = text_of(entry("one_sim_direc_entry"));
  } else {
    s.multi_sim_direc = text_of(entry("multi_sim_direc_entry"));
  }
  s.max_time = entry_real(entry("max_time_entry"));
  if (!s.max_time) return std::nullopt;
  if (!sim_indices.empty()) s.multi_sim_indices = sim_indices;
  s.has_critical_area = has_critical_area_var == "Yes";
  if (s.has_critical_area) {
    s.pos_threshold = entry_real(entry("pos_thresholdy_entry"));
    s.neg_threshold = entry_real(entry("neg_thresholdy_entry"));
    if (!s.pos_threshold || !s.neg_threshold) return std::nullopt;
  }
  if (const QLineEdit* f = entry("true_label_file_entry"); f != nullptr && !f->text().isEmpty()) {
    s.true_data_file = f->text().toStdString();
  }
  s.true_data = get_true_label_data();
  if (!s.true_data) return std::nullopt;
  s.has_same_keyfile = same_keyfile_var == "Yes";
  if (*s.has_same_keyfile) {
    s.same_keyfile_path = text_of(entry("key_file_entry"));
  } else {
    s.diff_keyfile_common_name = text_of(entry("diff_key_files_common_name_entry"));
  }
  s.save_direc = text_of(entry("save_direc_entry")).value_or("");
  r.names.superplot = text_of(entry("superplot_name_entry")).value_or("");
  r.names.scatterplot = text_of(entry("scatterplot_name_entry")).value_or("");
  r.names.workbook = text_of(entry("excel_file_name_entry")).value_or("");
  for (const auto& [name, target] :
       {std::pair{"x_min_entry", &s.x_min}, std::pair{"x_max_entry", &s.x_max}}) {
    const QLineEdit* e = entry(name);
    if (e == nullptr || e->text().isEmpty()) continue;
    const auto v = entry_whole(e);
    if (!v) return std::nullopt;
    *target = static_cast<double>(*v);
  }
  r.use_max_z = z_selection_var == "max";
  return r;
}

void BaseTab::evaluate_and_report(const EvaluationRequest& given) {
  EvaluationRequest request = given;
  request.save_figure = [](const Figure& figure, const std::string& path) {
    save_fig(figure, path);
    std::cout << "saved" << std::endl;
  };
  try {
    show_warnings({});
    update_status("I am calculating, please wait...");
    auto result = std::make_shared<Evaluation>(evaluate(request));
    latest_superplot = result->superplot;
    latest_scatter_plot = result->scatterplot;
    latest_evaluation = std::move(result);
    update_status("Analysis complete. Results are ready. Use the result buttons to open plots.");
    show_warnings(latest_evaluation->warnings);
    return;
  } catch (const std::exception& e) {
    show_error(*dialogs_, this, e);
  }
  update_status("Analysis failed. Check error message.");
}

}  // namespace sm
