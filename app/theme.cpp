/*
 * Holds the colours of the look: role_colour gives one colour for a role, cosmo_style_sheet the
 * rules for the widgets. The two repeat some values, such as #3fb618 for "success" and the run
 * button, so a change to one needs the other.
 */
#include "app/theme.h"

namespace sm {

QString role_colour(const QString& role) {
  if (role == "success") return "#3fb618";
  if (role == "info") return "#9954bb";
  if (role == "danger") return "#ff0039";
  // Covers "secondary" and also any unknown role.
  return "#373a3c";
}

QString cosmo_style_sheet() {
  return R"(
QWidget { background: #ffffff; color: #373a3c; font-family: "DejaVu Sans"; font-size: 10pt; }
QGroupBox { border: 1px solid #ced4da; margin-top: 12px; padding-top: 2px; }
QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; }
QLineEdit { border: 1px solid #ced4da; padding: 2px; }
QLineEdit:focus { border-color: #2780e3; }
QPushButton { border: 1px solid #373a3c; color: #373a3c; background: #ffffff; padding: 3px 10px; }
QPushButton:hover { background: #373a3c; color: #ffffff; }
QPushButton#run_button { background: #3fb618; border-color: #3fb618; color: #ffffff; padding: 4px 10px; }
QPushButton#run_button:hover { background: #36a314; }
QTabBar::tab { padding: 6px 14px; border: 1px solid #ced4da; border-bottom: none; }
QTabBar::tab:selected { background: #ffffff; color: #2780e3; }
)";
}

}  // namespace sm
