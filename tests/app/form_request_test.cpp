// The form turned into a request, without widgets: every conversion rule
// and the line that says why a form does not convert.
#include "app/form_request.h"

#include <gtest/gtest.h>

namespace sm {
namespace {

// Builds a form that converts as it stands, so a test changes only the fields it is about. Values
// such as "ignored" and "not read" sit in fields the batch choices leave out of the request; if
// one leaks through, an expectation on an absent setting fails.
FormModel batch_form() {
  FormModel f;
  f.sim_run_type = RunType::MultipleRuns;
  f.one_run_folder = "ignored";
  f.parent_folder = "/batch";
  f.sim_indices = {3, 1};
  // The blanks around the number are accepted: the request holds 1.5.
  f.max_time = " 1.5 ";
  f.pos_threshold = "not read";   // the band is off
  f.true_data_entries.emplace();  // confirmed, no label typed
  f.same_keyfile_var = YesNo::No;
  f.key_file = "ignored.key";
  f.key_common_name = "model";
  f.save_folder = "out";
  f.superplot_name = "s.png";
  // An empty limit is valid and leaves x_min unset, whereas an empty max time stops the
  // conversion.
  f.x_min = "";
  f.x_max = "+40";
  f.z_selection_var = ZSelection::Min;
  f.jobs = 3;
  return f;
}

TEST(FormRequest, ABatchFormBecomesItsRequest) {
  const FormRequest r = request_from_form(batch_form());
  // ASSERT rather than EXPECT, because the lines below dereference the request.
  ASSERT_TRUE(r.request) << r.why;
  const AnalysisSettings& s = r.request->settings;
  EXPECT_EQ(s.one_sim_run, false);
  EXPECT_FALSE(s.one_sim_direc);
  EXPECT_EQ(s.multi_sim_direc, "/batch");
  // The indices keep the order of the form, 3 before 1; they are not sorted.
  EXPECT_EQ(s.multi_sim_indices, (std::vector<std::int64_t>{3, 1}));
  EXPECT_EQ(s.max_time, 1.5);
  EXPECT_FALSE(s.has_critical_area);
  EXPECT_FALSE(s.pos_threshold);
  EXPECT_EQ(s.has_same_keyfile, false);
  EXPECT_FALSE(s.same_keyfile_path);
  EXPECT_EQ(s.diff_keyfile_common_name, "model");
  EXPECT_FALSE(s.true_data_file);
  EXPECT_EQ(s.save_direc, "out");
  EXPECT_FALSE(s.x_min);
  EXPECT_EQ(s.x_max, 40.0);
  EXPECT_EQ(s.jobs, 3);
  EXPECT_EQ(r.request->names.superplot, "s.png");
  EXPECT_EQ(r.request->names.workbook, "");  // no entry: no name
  EXPECT_FALSE(r.request->use_max_z);
  EXPECT_FALSE(r.request->pretensioning_time);
}

TEST(FormRequest, ValuesThatDoNotConvertSayWhy) {
  struct Case {
    void (*change)(FormModel&);
    const char* why;
  };
  // Each change breaks one rule of a form that otherwise converts. An absent max time is reported
  // like an empty one, as "". The x limits must be whole numbers in plain digits, so "1e2" is
  // refused although it equals 100.
  const Case cases[] = {
      {[](FormModel& f) { f.max_time = "abc"; }, "the max time is not a number: \"abc\""},
      {[](FormModel& f) { f.max_time.reset(); }, "the max time is not a number: \"\""},
      {[](FormModel& f) {
         // The band has to be on here, since the batch form's threshold text is not read while it
         // is off.
         f.has_critical_area_var = YesNo::Yes;
         f.pos_threshold = "5,0";
       },
       "the positive threshold is not a number: \"5,0\""},
      {[](FormModel& f) {
         f.has_critical_area_var = YesNo::Yes;
         // A valid positive threshold lets the conversion get as far as the negative one.
         f.pos_threshold = "5";
         f.neg_threshold = "";
       },
       "the negative threshold is not a number: \"\""},
      {[](FormModel& f) { f.true_data_entries.reset(); },
       "the typed labels cannot be read: confirm the simulation indices with \"Confirm\""},
      {[](FormModel& f) { f.x_min = "10.5"; }, "x_min is not a whole number: \"10.5\""},
      {[](FormModel& f) { f.x_max = "1e2"; }, "x_max is not a whole number: \"1e2\""},
      {[](FormModel& f) { f.kind = IndicatorKind::VezidLocal; },
       "no pretensioning times were typed: confirm the simulation indices with \"Confirm\""},
      {[](FormModel& f) {
         f.kind = IndicatorKind::VezidGlobal;
         // Run 3 converts, so the message must name run 1, by its index and not its position.
         f.pretensioning_time_entries = {{{3, "0.5"}, {1, "x"}}};
       },
       "the pretensioning time of run 1 is not a number: \"x\""},
      {[](FormModel& f) {
         f.kind = IndicatorKind::VezidLocal;
         f.sim_run_type = RunType::OneRun;
         f.left_label = f.right_label = "";
         // A single run has its own entry, so the message names no run; the blank is quoted as
         // typed.
         f.one_run_pretensioning = " ";
       },
       "the pretensioning time is not a number: \" \""},
  };
  for (const Case& c : cases) {
    // A fresh form for each case keeps one change from spilling into the next.
    FormModel f = batch_form();
    c.change(f);
    const FormRequest r = request_from_form(f);
    EXPECT_FALSE(r.request) << c.why;
    EXPECT_EQ(r.why, c.why);
  }
}

TEST(FormRequest, OneRunSameKeyBandAndPretensioning) {
  FormModel f = batch_form();
  f.kind = IndicatorKind::VezidLocal;
  f.sim_run_type = RunType::OneRun;
  f.sim_indices.clear();
  f.left_label = f.right_label = "";  // the one run's label entries, empty
  f.same_keyfile_var = YesNo::Yes;
  f.has_critical_area_var = YesNo::Yes;
  f.pos_threshold = "2.5";
  // Thresholds accept an exponent, unlike the x limits: "-1e1" becomes -10.0.
  f.neg_threshold = "-1e1";
  f.label_file = "labels.csv";
  f.one_run_pretensioning = "0.25";
  FormRequest r = request_from_form(f);
  ASSERT_TRUE(r.request) << r.why;
  const AnalysisSettings& s = r.request->settings;
  EXPECT_EQ(s.one_sim_direc, "ignored");
  EXPECT_FALSE(s.multi_sim_direc);
  EXPECT_FALSE(s.multi_sim_indices);
  EXPECT_EQ(s.same_keyfile_path, "ignored.key");
  EXPECT_FALSE(s.diff_keyfile_common_name);
  EXPECT_EQ(s.pos_threshold, 2.5);
  EXPECT_EQ(s.neg_threshold, -10.0);
  EXPECT_EQ(s.true_data_file, "labels.csv");
  // The time of a single run is stored under key 0.
  EXPECT_EQ(r.request->pretensioning_time, (PretensioningMap{{0, 0.25}}));
  // A workbook of times wins over the typed ones.
  f.pretensioning_file = "times.xlsx";
  // This text would fail to convert if it were read, so a successful request shows that the
  // workbook takes precedence.
  f.one_run_pretensioning = "not read";
  r = request_from_form(f);
  ASSERT_TRUE(r.request) << r.why;
  EXPECT_EQ(r.request->pretensioning_time_excel_file, "times.xlsx");
  // The map is present but empty here, while the batch form leaves it absent.
  EXPECT_EQ(r.request->pretensioning_time, PretensioningMap{});
}

}  // namespace
}  // namespace sm
