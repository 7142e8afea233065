#pragma once
// A scroll view with a stored flag that nothing reads; drawing and scrolling are Qt's. Its documents are
// laid out bottom-up (origin at the bottom-left), so scrollToOrigin() shows their point (0, 0): the
// lowest, leftmost part. Main thread only.
#include <QScrollArea>

class PNQScrollView : public QScrollArea
{
    Q_OBJECT

public:
    explicit PNQScrollView(QWidget *parent = nullptr);

    bool enable() const { return m_enable; }
    void setEnable(bool enable) { m_enable = enable; }

    // Scrolls to the document's bottom-left corner, and stays there while the document's size settles
    // (a document resized in a hidden panel gets its scroll range only when shown), until the user
    // scrolls.
    void scrollToOrigin();

private:
    void showOrigin();

    bool m_enable = false;
    bool m_atOrigin = false;
};
