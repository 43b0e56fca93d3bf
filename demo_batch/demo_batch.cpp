#include "demo_batch/demo_batch.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <optional>
#include <vector>

#include "base/errors.h"
#include "binout/lsda.h"
#include "demo_batch/demo_deck.h"
#include "demo_batch/demo_energies.h"
#include "formats/marked_keyword.h"
#include "inputs/design_table.h"
#include "runs/local_frame.h"

namespace sm {

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kFirstFiller = 3001;

// splitmix64: a small generator whose sequence is the same everywhere.
struct Random {
  std::uint64_t state;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double uniform(double lo, double hi) {
    return lo + (hi - lo) * static_cast<double>(next() >> 11) * 0x1.0p-53;
  }
};

// The observed labels follow a known risk curve of the designed minimal x
// distance d = 20 mm - depth (the ASIS starts about 20 mm ahead of the belt
// nodes the "max" z selection picks): P(Yes | d) = 1 / (1 + exp(-(b0 + b1 d))),
// so that a calibration of the demo shows a plausible, not a perfect picture.
constexpr double kRiskB0 = 0.0;
constexpr double kRiskB1 = -0.35;  // per mm: the risk is one half at d = 0

// The curved response's terms, mm over the centred shares of the ranges.
constexpr double kCurvedInteraction = 16.0, kCurvedBend = 16.0;

// How far each pelvis side slides toward (and maybe under) the belt.
struct RunMotion {
  double left_depth;   // mm the x distance drops at the peak
  double right_depth;  // mm
  double sled_travel;  // mm the whole model moves forward
  double pitch;        // rad the local frame rotates about y at the peak
};

std::vector<DemoNode> make_nodes(int count, int belt) {
  std::vector<DemoNode> nodes;
  nodes.reserve(static_cast<std::size_t>(count));
  nodes.push_back({DemoNodes::left_asis, 120.0, 120.0, 480.0});
  nodes.push_back({DemoNodes::right_asis, 120.0, -120.0, 480.0});
  nodes.push_back({kOriginId, 0.0, 0.0, 400.0});
  nodes.push_back({kYEndId, 0.0, 100.0, 400.0});
  nodes.push_back({kZEndId, 0.0, 0.0, 500.0});
  for (int i = 0; i < belt; ++i) {
    // The belt runs across the lap, bowed forward at its ends.
    const double y = -300.0 + 600.0 * i / (belt - 1);
    nodes.push_back(
        {DemoNodes::first_belt + i, 100.0 + 0.0002 * y * y, y, 470.0 + 0.05 * std::abs(y)});
  }
  Random r{12345};
  for (int i = 0; static_cast<int>(nodes.size()) < count; ++i) {
    nodes.push_back(
        {kFirstFiller + i, r.uniform(-200, 400), r.uniform(-400, 400), r.uniform(0, 1200)});
  }
  return nodes;
}

void write_text(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out.flush()) throw IOError(fmt::format("cannot write {}", path.string()));
}

// What a real model's include file holds beside the history nodes: its nodes,
// parts, sections and materials, about 59 KB, all of it skipped by the program.
std::string model_keywords(const std::vector<DemoNode>& nodes) {
  std::string key =
      "*NODE\n$#   nid               x               y               z      tc      rc\n";
  for (const DemoNode& n : nodes)
    key += fmt::format("{:>8}{:>16.6f}{:>16.6f}{:>16.6f}{:>8}{:>8}\n", n.id, n.x, n.y, n.z, 0, 0);
  Random r{777};
  for (int part = 1; key.size() < 59 * 1024 - 200; ++part) {
    key += fmt::format("*PART\npart {} of the body model\n$#     pid     secid       mid\n", part);
    key += fmt::format("{:>10}{:>10}{:>10}\n", part, part, part);
    key += fmt::format("*SECTION_SOLID\n$#   secid    elform       aet\n{:>10}{:>10}{:>10}\n", part,
                       1, 0);
    key += fmt::format(
        "*MAT_ELASTIC\n$#     mid        ro         e        "
        "pr\n{:>10}{:>10.3e}{:>10.3e}{:>10.3f}\n",
        part, r.uniform(1e-6, 2e-6), r.uniform(1.0, 20.0), r.uniform(0.3, 0.49));
  }
  return key;
}

std::string keyword_file(const std::vector<DemoNode>& nodes, int belt, DemoLayout layout) {
  std::string key = "*KEYWORD\n$ Demo human body model: history nodes and the lap-belt set\n";
  if (layout == DemoLayout::Solver) key += model_keywords(nodes);
  key += history_node_keyword();
  key += history_node_card(DemoNodes::left_asis, kLeftAsisHeading);
  key += history_node_card(DemoNodes::right_asis, kRightAsisHeading);
  key += history_node_card(kOriginId, kFrameHeadings[0]);
  key += history_node_card(kYEndId, kFrameHeadings[1]);
  key += history_node_card(kZEndId, kFrameHeadings[2]);
  std::vector<std::int64_t> ids;
  ids.reserve(static_cast<std::size_t>(belt));
  for (int i = 0; i < belt; ++i) ids.push_back(nodes[5 + static_cast<std::size_t>(i)].id);
  key += belt_set_cards(ids);
  key += "*END\n";
  return key;
}

// 0 at the start, 1 at mid-run, back toward 0.3 at the end: the pelvis
// slides forward under load and partly rebounds.
double load_shape(double s) {
  const double rise = std::sin(std::numbers::pi * std::min(s, 0.5));
  return s <= 0.5 ? rise * rise : 1.0 - 0.7 * std::sin(std::numbers::pi * (s - 0.5));
}

// The solver layout's other databases: contact forces (rcforc) and the
// energies per material (matsum), each with metadata and states of its own.
constexpr int kContacts = 12;
constexpr int kMaterials = 180;

void write_solver_metadata(lsda::Lsda& out, const std::vector<std::int64_t>& ids, int run) {
  out.cd("/nodout/metadata");
  out.write("title", lsda::I1, std::string_view(fmt::format("demo sled run {}", run)));
  out.write("version", lsda::I1, std::string_view("R13.1.1"));
  out.write("revision", lsda::I1, std::string_view("Revision: 1"));
  out.write("date", lsda::I1, std::string_view("12/16/2026"));
  const std::int64_t one[] = {1};
  out.write("legend_ids", lsda::I4, std::span<const std::int64_t>(ids));
  std::string legend;
  for (const std::int64_t id : ids) legend += fmt::format("{:<80}", fmt::format("node {}", id));
  out.write("legend", lsda::I1, std::string_view(legend));
  out.write("ids", lsda::I4, std::span<const std::int64_t>(ids));
  out.write("nsolid", lsda::I4, std::span<const std::int64_t>(one));
  out.cd("/glstat/metadata");
  out.write("title", lsda::I1, std::string_view("global statistics"));
  out.write("version", lsda::I1, std::string_view("R13.1.1"));
  std::vector<std::int64_t> contacts(kContacts), materials(kMaterials);
  for (int i = 0; i < kContacts; ++i) contacts[static_cast<std::size_t>(i)] = i + 1;
  for (int i = 0; i < kMaterials; ++i) materials[static_cast<std::size_t>(i)] = i + 1;
  out.cd("/rcforc/metadata");
  out.write("title", lsda::I1, std::string_view("resultant contact forces"));
  out.write("ids", lsda::I4, std::span<const std::int64_t>(contacts));
  out.write("side", lsda::I4, std::span<const std::int64_t>(contacts));
  out.cd("/matsum/metadata");
  out.write("title", lsda::I1, std::string_view("material energies"));
  out.write("ids", lsda::I4, std::span<const std::int64_t>(materials));
}

// One state of glstat at time t, at progress s of the full run (the solver
// layout writes one at every half step, with some more variables).
void write_glstat(lsda::Lsda& out, int number, double t, double s, DemoFault fault, bool solver) {
  out.cd(fmt::format("/glstat/d{:06d}", number));
  const DemoEnergies e = demo_energies(s, fault);
  const auto one = [&out](const char* name, double value) {
    const double v[] = {value};
    out.write(name, lsda::R4, std::span<const double>(v));
  };
  one("time", t);
  one("time_step", e.time_step);
  one("kinetic_energy", e.kinetic);
  one("internal_energy", e.internal);
  one("total_energy", e.total);
  one("energy_ratio", e.energy_ratio);
  if (solver) one("energy_ratio_wo_eroded", e.energy_ratio);
  one("hourglass_energy", e.hourglass);
  if (solver) one("eroded_internal_energy", 0.0);
  one("sliding_interface_energy", e.sliding);
  one("external_work", e.external_work);
  one("added_mass", e.added_mass);
  one("percent_increase", e.percent_increase);
  if (!solver) return;
  const std::int64_t cycle[] = {number * 40};
  out.write("cycle", lsda::I4, std::span<const std::int64_t>(cycle));
}

// The solver's message file: how the run ended, as the solver writes it.
std::string messag_text(int run, bool error) {
  return fmt::format(
      " ls-dyna demo sled run {}\n\n"
      " {}\n",
      run,
      error ? "E r r o r   t e r m i n a t i o n                             12/16/26 10:00:00"
            : "N o r m a l    t e r m i n a t i o n                           12/16/26 10:00:00");
}

void write_contacts_and_materials(lsda::Lsda& out, int number, double t, double shape) {
  const double time[] = {t};
  std::vector<double> force(kContacts);
  out.cd(fmt::format("/rcforc/d{:06d}", number));
  out.write("time", lsda::R4, std::span<const double>(time));
  for (const char* name : {"x_force", "y_force", "z_force", "mass"}) {
    for (int i = 0; i < kContacts; ++i) force[static_cast<std::size_t>(i)] = shape * (i + 1) * 0.1;
    out.write(name, lsda::R4, std::span<const double>(force));
  }
  std::vector<double> energy(kMaterials);
  out.cd(fmt::format("/matsum/d{:06d}", number));
  out.write("time", lsda::R4, std::span<const double>(time));
  for (const char* name : {"internal_energy", "kinetic_energy", "hourglass_energy", "x_momentum",
                           "y_momentum", "z_momentum"}) {
    for (int i = 0; i < kMaterials; ++i) energy[static_cast<std::size_t>(i)] = shape * i;
    out.write(name, lsda::R4, std::span<const double>(energy));
  }
}

void write_run(const fs::path& folder, const std::vector<DemoNode>& nodes, int states,
               const RunMotion& motion, int run, DemoLayout layout) {
  fs::create_directories(folder);
  const DemoFault fault = demo_fault(run);
  // A run stopped by error has written its states up to then only.
  const int written = fault == DemoFault::ErrorTermination
                          ? std::max(2, static_cast<int>(kErrorStopShare * states))
                          : states;
  const bool solver = layout == DemoLayout::Solver;
  const std::size_t k = nodes.size();
  std::vector<std::int64_t> ids(k);
  for (std::size_t i = 0; i < k; ++i) ids[i] = nodes[i].id;
  std::vector<double> x(k), y(k), z(k), dx(k), dy(k), dz(k), vx(k), vy(k), vz(k), ax(k), ay(k),
      az(k);

  const int split = written / 2;
  const std::string stem = solver ? "job" : "run";
  std::optional<lsda::Lsda> out;
  out.emplace((folder / (stem + ".binout0000")).string(), "w");
  if (solver) {
    write_solver_metadata(*out, ids, run);
  } else {
    out->cd("/nodout/metadata");
    out->write("title", lsda::I1, std::string_view(fmt::format("demo sled run {}", run)));
    out->write("ids", lsda::I4, std::span<const std::int64_t>(ids));
    out->cd("/glstat/metadata");
    out->write("title", lsda::I1, std::string_view("global statistics"));
  }

  for (int step = 0; step < written; ++step) {
    if (step == split) {
      // Continue in the sibling file, as the solver does.
      out->close();
      out.emplace((folder / (stem + ".binout0001")).string(), "w");
    }
    const double t = step * DemoNodes::time_step;
    const double s = states > 1 ? static_cast<double>(step) / (states - 1) : 0.0;
    const double shape = load_shape(s);
    const double travel = motion.sled_travel * s;
    const double speed = motion.sled_travel / ((states - 1) * DemoNodes::time_step);
    const double pitch = motion.pitch * shape;
    for (std::size_t i = 0; i < k; ++i) {
      const DemoNode& n = nodes[i];
      double px = n.x + travel;
      double pz = n.z;
      if (n.id == DemoNodes::left_asis) px -= motion.left_depth * shape;
      if (n.id == DemoNodes::right_asis) px -= motion.right_depth * shape;
      if (n.id == kZEndId) {  // the frame tilts forward with the pelvis
        px += 100.0 * std::sin(pitch);
        pz = 400.0 + 100.0 * std::cos(pitch);
      }
      x[i] = px;
      y[i] = n.y;
      z[i] = pz;
      dx[i] = px - n.x;
      dy[i] = 0.0;
      dz[i] = pz - n.z;
      vx[i] = speed;
      vy[i] = vz[i] = 0.0;
      ax[i] = ay[i] = az[i] = 0.0;
    }
    const std::string state = fmt::format("d{:06d}", step + 1);
    const double time[] = {t};
    if (solver) {
      // glstat twice per nodout state, then the contacts and materials:
      // their states lie between nodout's, numbered on their own.
      const double half = states > 1 ? 0.5 / (states - 1) : 0.0;
      write_glstat(*out, 2 * step + 1, t, s, fault, true);
      write_glstat(*out, 2 * step + 2, t + 0.5 * DemoNodes::time_step, s + half, fault, true);
      write_contacts_and_materials(*out, step + 1, t, shape);
    } else {
      write_glstat(*out, step + 1, t, s, fault, false);
    }
    out->cd("/nodout/" + state);
    out->write("time", lsda::R4, std::span<const double>(time));
    out->write("x_coordinate", lsda::R4, std::span<const double>(x));
    out->write("y_coordinate", lsda::R4, std::span<const double>(y));
    out->write("z_coordinate", lsda::R4, std::span<const double>(z));
    out->write("x_displacement", lsda::R4, std::span<const double>(dx));
    out->write("y_displacement", lsda::R4, std::span<const double>(dy));
    out->write("z_displacement", lsda::R4, std::span<const double>(dz));
    out->write("x_velocity", lsda::R4, std::span<const double>(vx));
    out->write("y_velocity", lsda::R4, std::span<const double>(vy));
    out->write("z_velocity", lsda::R4, std::span<const double>(vz));
    out->write("x_acceleration", lsda::R4, std::span<const double>(ax));
    out->write("y_acceleration", lsda::R4, std::span<const double>(ay));
    out->write("z_acceleration", lsda::R4, std::span<const double>(az));
    if (step % 100 == 99) out->flush();  // the solver flushes a table now and then
  }
  out->close();
  write_text(folder / "messag", messag_text(run, fault == DemoFault::ErrorTermination));
}

}  // namespace

int demo_belt_nodes(int nodes) { return std::max(16, std::min(60, nodes / 8)); }

// The design of experiments the demo batch is: four named parameters per
// run, drawn uniformly over their ranges. The pelvis's slide toward the belt
// (the depth) follows from them: the seat ramp angle and the lap-belt angle
// drive it strongly (a steeper ramp holds the pelvis back, a flatter belt
// lets it slide under), the belt pretension weakly, the armrest height not
// at all. Each side adds a scatter of its own.
const std::vector<DemoParameter>& demo_parameters() {
  static const std::vector<DemoParameter> parameters = {
      {"seat_ramp_angle", 5.0, 20.0, -14.0},  // degrees: strong
      {"lap_belt_angle", 40.0, 75.0, -12.0},  // degrees: strong
      {"belt_pretension", 0.5, 3.0, -3.0},    // kN: weak
      {"armrest_height", 150.0, 250.0, 0.0},  // mm: none
  };
  return parameters;
}

namespace {

// Depths above 20 mm bring the x distance below zero.
double designed_depth(const std::vector<double>& x, DemoResponse response) {
  const std::vector<DemoParameter>& ps = demo_parameters();
  double depth = 20.0;
  std::vector<double> u(ps.size());
  for (std::size_t j = 0; j < ps.size(); ++j) {
    u[j] = (x[j] - ps[j].low) / (ps[j].high - ps[j].low) - 0.5;
    depth += ps[j].depth_per_range * u[j];
  }
  // The curved truth: the ramp and the belt angle interact, and the ramp's
  // effect bends, so that the safe region's edge is no straight line.
  if (response == DemoResponse::Curved)
    depth += kCurvedInteraction * u[0] * u[1] + kCurvedBend * u[0] * u[0];
  return depth;
}

struct DemoRun {
  std::int64_t number = 0;
  std::vector<double> x;
};

// The runs of a design table, checked; and the batch in the folder they join.
std::vector<DemoRun> design_runs(const std::string& path) {
  const DesignTable table = read_design_table(path);
  std::vector<std::size_t> column;
  for (const DemoParameter& p : demo_parameters()) {
    const auto it = std::find(table.parameters.begin(), table.parameters.end(), p.name);
    if (it == table.parameters.end())
      throw ValueError(fmt::format(
          "{} has no column of numbers \"{}\": a demo design gives the demo's parameters "
          "seat_ramp_angle, lap_belt_angle, belt_pretension and armrest_height.",
          path, p.name));
    column.push_back(static_cast<std::size_t>(it - table.parameters.begin()));
  }
  std::vector<DemoRun> runs;
  for (const auto& [run, row] : table.rows) {
    if (run < 1 || run > 999'999'999)
      throw ValueError(
          fmt::format("{}: run {} is no run number of a demo batch (1 to 999999999).", path, run));
    DemoRun r{run, {}};
    for (const std::size_t c : column) r.x.push_back(row.values[c]);
    runs.push_back(std::move(r));
  }
  if (runs.empty()) throw ValueError(fmt::format("{} has no run.", path));
  return runs;
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

double demo_designed_distance(const std::vector<double>& x, DemoResponse response) {
  return 20.0 - designed_depth(x, response);
}

void write_demo_batch(const std::string& dir, const DemoOptions& options) {
  if (options.runs < 1) throw ValueError("the demo needs at least one run");
  if (options.states < 2) throw ValueError("the demo needs at least two states");
  if (options.nodes < 30) throw ValueError("the demo needs at least 30 nodes");
  if (!(options.scatter >= 0) || !(options.scatter <= 20))
    throw ValueError("the demo's scatter is from 0 to 20 mm");
  const std::vector<DemoParameter>& ps = demo_parameters();
  const fs::path root(dir);
  const int belt = demo_belt_nodes(options.nodes);
  const std::vector<DemoNode> nodes = make_nodes(options.nodes, belt);
  const std::string key = keyword_file(nodes, belt, options.layout);
  std::vector<DemoRun> designed;
  // A design joins the batch in the folder, when there is one: its runs must
  // be new, and its nodes and layout those of the folder's.
  std::string labels = "Simulation run,Left Body Side Submarining,Right Body Side Submarining\n";
  std::string doe = "Simulation run";
  for (const DemoParameter& p : ps) doe += fmt::format(",{}", p.name);
  doe += "\n";
  bool extending = false;
  if (!options.design.empty()) {
    designed = design_runs(options.design);
    if (fs::exists(root / "doe.csv")) {
      extending = true;
      if (!fs::exists(root / "labels.csv") || read_text(root / "model.key") != key)
        throw ValueError(fmt::format(
            "{} holds a demo batch of other --nodes or --layout (or no labels.csv): write the "
            "design into a new folder, or with that batch's options.",
            dir));
      const DesignTable existing = read_design_table((root / "doe.csv").string());
      for (const DemoRun& r : designed)
        if (existing.rows.contains(r.number))
          throw ValueError(fmt::format("{}: run {} is in the batch of {} already.", options.design,
                                       r.number, dir));
      doe = read_text(root / "doe.csv");
      labels = read_text(root / "labels.csv");
      if (!doe.empty() && doe.back() != '\n') doe += '\n';
      if (!labels.empty() && labels.back() != '\n') labels += '\n';
    }
  }
  fs::create_directories(root);
  if (!extending) {
    write_text(root / "model.key", key);
    for (const auto& [name, text] : demo_deck_files(nodes, belt)) {
      fs::create_directories((root / "model" / name).parent_path());
      write_text(root / "model" / name, text);
    }
  }

  Random r{options.seed};
  const int count = designed.empty() ? options.runs : static_cast<int>(designed.size());
  for (int k = 0; k < count; ++k) {
    std::int64_t run = k + 1;
    std::vector<double> x;
    if (designed.empty()) {
      // The parameters as doe.csv gives them (three decimals): the motion
      // follows from exactly these.
      for (const DemoParameter& p : ps)
        x.push_back(std::round(r.uniform(p.low, p.high) * 1000.0) / 1000.0);
    } else {
      // A designed run's draws are its own, whatever else the design holds.
      run = designed[static_cast<std::size_t>(k)].number;
      x = designed[static_cast<std::size_t>(k)].x;
      r = Random{options.seed ^ (0xD1B54A32D192ED03ull * static_cast<std::uint64_t>(run))};
    }
    doe += std::to_string(run);
    for (const double value : x)
      doe += designed.empty() ? fmt::format(",{:.3f}", value) : fmt::format(",{}", value);
    doe += "\n";
    const double depth = designed_depth(x, options.response);
    RunMotion motion{};
    motion.left_depth = std::clamp(depth + r.uniform(-options.scatter, options.scatter), 2.0, 40.0);
    motion.right_depth =
        std::clamp(depth + r.uniform(-options.scatter, options.scatter), 2.0, 40.0);
    motion.sled_travel = r.uniform(250.0, 350.0);
    motion.pitch = r.uniform(0.0, 0.5);
    write_run(root / fmt::format("{}_run", run), nodes, options.states, motion,
              static_cast<int>(run), options.layout);
    const auto observed = [&r](double side_depth) {
      const double d = 20.0 - side_depth;
      const double risk = 1.0 / (1.0 + std::exp(-(kRiskB0 + kRiskB1 * d)));
      return r.uniform(0.0, 1.0) < risk ? "Yes" : "No";
    };
    const char* left = observed(motion.left_depth);
    const char* right = observed(motion.right_depth);
    labels += fmt::format("{},{},{}\n", run, left, right);
  }
  write_text(root / "labels.csv", labels);
  write_text(root / "doe.csv", doe);
}

}  // namespace sm
