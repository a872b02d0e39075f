// A tab control whose tabs share its full width, each tab button of a fixed height.
#pragma once

#include <QTabWidget>

class TabControl : public QTabWidget {
    Q_OBJECT

public:
    TabControl(int tabHeight, QWidget* parent);
};
