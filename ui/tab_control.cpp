// A tab control whose tabs share its full width, each tab button of a fixed height.
#include "tab_control.h"

#include <QTabBar>

namespace {

// Every tab gets an equal whole share of the bar's width; the last one also takes what is left over.
class SharedWidthTabBar : public QTabBar {
public:
    SharedWidthTabBar(int tabHeight) : tabHeight_(tabHeight) {}

protected:
    QSize tabSizeHint(int index) const override
    {
        const int share = width() / count();
        const int tabWidth = index == count() - 1 ? width() - share * (count() - 1) : share;
        return QSize(tabWidth, tabHeight_);
    }

private:
    int tabHeight_;
};

} // namespace

TabControl::TabControl(int tabHeight, QWidget* parent) : QTabWidget(parent)
{
    setTabBar(new SharedWidthTabBar(tabHeight));
    // Document mode lets the tab bar span the control's width and leaves no frame around the pages.
    setDocumentMode(true);
    tabBar()->setExpanding(true);
    tabBar()->setElideMode(Qt::ElideNone);
}
