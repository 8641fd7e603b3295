// The "Markup ToolBox" pane: pages of tool buttons (drawing tools, symbol libraries, rubber
// stamps, markup file functions). A click on any tool reaches the frame as one command; the frame
// then asks which page and tool were clicked. A tool that starts a lasting markup tool keeps its
// button pressed until the frame releases it.
#pragma once

#include "platform/Types.h"

#include <QList>
#include <QToolBox>

#include <vector>

class QToolButton;

namespace qx::frame {
class CFrameCommands;
}

class CToolBoxBarEx : public QToolBox {
    Q_OBJECT
public:
    // The command every tool click sends through the frame's command table.
    static constexpr int kCommandId = 33022;

    // The pages by what they hold; where each one stands depends on the ribbon flag.
    enum class Page { Tools, Symbols, Stamps, Functions };

    explicit CToolBoxBarEx(qx::frame::CFrameCommands* commands, QWidget* parent = nullptr);
    ~CToolBoxBarEx() override;

    // Adds the pages; the ribbon flag must be set before. 0, or -1 when the pages exist already.
    int OnCreate();

    // The page index as shown, -1 when the page is left out.
    int GetPageIndex(Page page) const;
    // The buttons of a page as shown, in tool order; empty for an index outside the pages.
    QList<QToolButton*> GetPageButtons(int page) const;
    // The first page, counted as shown, whose last clicked tool is not negative, with that tool.
    // FALSE when no tool was clicked yet.
    BOOL GetLastClickedTool(int& page, int& tool) const;
    // Pops a button up again (check and pressed state cleared, page repainted); a negative tool
    // releases every button of the page.
    void ReleaseButton(int page, int tool);

    // Copied from the frame's ribbon setting before the pages are built: with the ribbon the
    // drawing tools are offered there, so their page is left out.
    BOOL m_bRibbon = FALSE;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct PageInfo {
        Page kind;
        int lastClicked = -1;
        QList<QToolButton*> buttons;
    };
    void AddPage(Page kind, const QString& title, int strip, const QStringList& labels,
                 const std::vector<unsigned>& commands, bool imagesOnly);
    void OnToolClicked(int page, int tool);
    void OnHelp();

    qx::frame::CFrameCommands* m_pCommands;
    std::vector<PageInfo> m_pages;
};
