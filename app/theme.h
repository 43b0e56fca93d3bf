// The "cosmo" look: white background, dark grey text, and the colour roles.
#pragma once

#include <QString>

namespace sm {

// Colours of the roles "secondary", "success", "info" and "danger".
QString role_colour(const QString& role);

// The application's style sheet.
QString cosmo_style_sheet();

}  // namespace sm
