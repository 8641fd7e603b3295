// A ribbon gallery shown as a small button: clicking it drops down rows of a drawn image with a
// text beside it (one row per line) or under it, and below the rows any further entries (such as
// a custom-width button). Highlighting a row reports it, so that its owner can preview the choice
// while the pointer moves; choosing a row closes the drop-down and reports the choice.
#pragma once

#include <QImage>
#include <QPointer>
#include <QSize>
#include <QStringList>
#include <QToolButton>

#include <vector>

class QAction;
class QPainter;

namespace qx::frame {

class CRibbonListPopup;

class CRibbonListButton : public QToolButton {
    Q_OBJECT
public:
    // A gallery whose rows are the pictures of `rowImages` (a strip of `imageWidth`-wide pictures
    // side by side) with their labels.
    CRibbonListButton(unsigned id, const QString& label, int smallImage, int largeImage,
                      const QImage& rowImages, int imageWidth, const QStringList& labels, bool textBeside,
                      QWidget* parent = nullptr);
    // A gallery without rows yet.
    CRibbonListButton(unsigned id, const QString& label, int smallImage, int largeImage, bool textBeside,
                      QWidget* parent = nullptr);
    explicit CRibbonListButton(QWidget* parent = nullptr);
    ~CRibbonListButton() override;

    unsigned GetID() const { return m_nID; }
    const QString& GetLabel() const { return m_szLabel; }
    int GetSmallImage() const { return m_nSmallImage; }
    int GetLargeImage() const { return m_nLargeImage; }

    // Appends a group of rows under a heading; its pictures follow those already there.
    void AddGroup(const QString& heading, const QImage& rowImages, int imageWidth, const QStringList& labels);
    // Takes over another gallery's rows, labels and look.
    void CopyFrom(const CRibbonListButton& other);
    void RemoveAll();
    // A further entry below the rows; the gallery does not own the action.
    void AddSubItem(QAction* entry);
    const QList<QAction*>& GetSubItems() const { return m_subItems; }

    bool IsTextBeside() const { return m_bTextBeside; }
    void SetTextBeside(bool beside);
    int GetColumns() const { return m_nColumns; }
    void SetColumns(int columns) { m_nColumns = columns < 1 ? 1 : columns; }

    int GetCount() const { return static_cast<int>(m_labels.size()); }
    const QStringList& GetLabels() const { return m_labels; }
    // Number of row pictures loaded.
    int GetImageCount() const;
    QSize GetImageSize() const { return m_sizeImage; }
    QSize GetMargin() const { return m_sizeMargin; }
    QSize GetTextSize() const { return m_sizeText; }
    // The headings of the groups with the index of each group's first row.
    const std::vector<std::pair<QString, int>>& GetGroups() const { return m_groups; }

    // The widest and tallest label in `window`'s font, and the further entries' texts beyond the
    // row picture; only while nothing was measured yet.
    void MeasureTexts(const QWidget* window);
    // The size of one row.
    QSize GetItemSize() const;
    // Draws row `index` into `rect`; an invalid text colour keeps the painter's pen.
    void DrawItem(QPainter& painter, const QRect& rect, int index, bool checked, bool highlighted,
                  const QColor& textColor = QColor()) const;

    int GetSelected() const { return m_nSelected; }
    void SelectItem(int index) { m_nSelected = index; }
    // Opens the drop-down below the button (measuring the texts first); the open one or null.
    void ShowPopup();
    CRibbonListPopup* GetPopup() const { return m_pPopup; }

Q_SIGNALS:
    // A row came under the pointer, or none did any more (-1).
    void Highlighted(int index, qx::frame::CRibbonListButton* element);
    // A row was chosen; the drop-down is closed by then.
    void Chosen(int index);
    // The drop-down is about to open: the owner brings its entries' states up to date.
    void AboutToShow();

private:
    void LoadImages(const QImage& rowImages, int imageWidth);

    unsigned m_nID = 0;
    QString m_szLabel;
    int m_nSmallImage = -1;
    int m_nLargeImage = -1;
    // One picture per row, side by side.
    QImage m_images;
    QSize m_sizeImage;
    QStringList m_labels;
    // Fixed at construction.
    QSize m_sizeMargin{2, 2};
    bool m_bTextBeside = false;
    // 0 x 0 until measured.
    QSize m_sizeText{0, 0};
    int m_nColumns = 1;
    int m_nSelected = -1;
    std::vector<std::pair<QString, int>> m_groups;
    QList<QAction*> m_subItems;
    QPointer<CRibbonListPopup> m_pPopup;
};

// The drop-down of a gallery: its rows, the further entries below them, and a grip that makes it
// taller or shorter (never wider).
class CRibbonListPopup : public QWidget {
    Q_OBJECT
public:
    explicit CRibbonListPopup(CRibbonListButton* owner);

    // Where row `index` sits on the rows widget.
    QRect ItemRect(int index) const;
    int GetHighlighted() const { return m_nHighlighted; }
    // The widget the rows are drawn on (ItemRect is in its coordinates).
    QWidget* GetRows() const { return m_pRows; }
    // Refreshes the rows after the choice they show changed.
    void Refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetHighlighted(int index);
    int ItemAt(const QPoint& pos) const;

    CRibbonListButton* m_pOwner;
    QWidget* m_pRows = nullptr;
    int m_nHighlighted = -1;
};

// Ten 96 x 13 samples of the gallery's line widths, side by side.
QImage LineWidthSamples();

} // namespace qx::frame
