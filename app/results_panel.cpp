/*
 * Lays three buttons side by side and turns each click into one of the panel's signals; it holds
 * no evaluation, so what opens is up to whoever is connected.
 */
#include "app/results_panel.h"

#include <QGridLayout>
#include <QPushButton>

namespace sm {

ResultsPanel::ResultsPanel(QWidget* parent) : QWidget(parent) {
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  const auto button = [&](const QString& text, int column, void (ResultsPanel::*signal)()) {
    auto* b = new QPushButton(text);
    b->setObjectName(text);
    // The button's checked flag is dropped, as the signals take no argument.
    connect(b, &QPushButton::clicked, this, signal);
    grid->addWidget(b, 0, column);
  };
  button("Get Superplot", 0, &ResultsPanel::superplot_requested);
  button("Get Scatterplots", 1, &ResultsPanel::scatter_plot_requested);
  button("Get Result Table", 2, &ResultsPanel::result_table_requested);
}

}  // namespace sm
