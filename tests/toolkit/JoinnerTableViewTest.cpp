/*
 * Tests the list of clips that the join window and the batch cutter show. Each test puts a
 * JoinnerTableView in a test window and fills it from a shared list of SimpleData items built by
 * clip(). The list's callback blocks are recorded in vectors, so the tests can check which
 * selections, default-format changes and transition choices reach the client, and in what order.
 * The tests also draw rows and measure the drawn text to check layout: row positions, where
 * controls sit, how the thumbnail is scaled, and that no text overlaps another text or control in
 * any language.
 */
#include "toolkit/JoinnerTableView.h"

#include "controls/ImageView.h"
#include "controls/NSProgressView.h"
#include "controls/PNQButton.h"
#include "controls/PNQImageView.h"
#include "controls/TextLabel.h"
#include "model/SimpleData.h"
#include "platform/PopUpButton.h"
#include "platform/UserDefaults.h"
#include "services/LanguageService.h"
#include "services/ResourceService.h"
#include "tests/support/TestEnvironment.h"
#include "toolkit/JoinnerCell.h"

#include "tests/controls/ControlTestSupport.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QFontMetricsF>

#include <vector>

using namespace controltest;

namespace {

// A clip as the probe leaves it: a picture of width x height (0 x 0 = sound only), 10 s, 12.34 MB.
std::shared_ptr<SimpleData> clip(const QString &name, int width = 160, int height = 90)
{
    // Only the source record is filled in. The row shows its figures from it: a 10 s duration and
    // 12.34 MB, which the row's size label shows as "12.3MB".
    auto item = std::make_shared<SimpleData>();
    item->setPath(QStringLiteral("/media/") + name);
    item->sourceData()->setWidth(width);
    item->sourceData()->setHeight(height);
    item->sourceData()->setDuration(10);
    item->sourceData()->setFileSize(12.34f);
    return item;
}

// A 600 x 300 list in a white host of the same size. With a row height of 60 and the list's
// 3-point gap, each row takes 63 points, which the position checks below rely on.
struct ListFixture : ::testing::Test
{
    ListFixture()
    {
        host.root.addSubview(&list);
        list.setRowHeight(60);
    }
    // The list is a member, not a heap child of the host's root view. Detaching it here keeps the
    // view tree from pointing at it while the fixture is torn down.
    ~ListFixture() override { list.setParent(nullptr); }

    // The join window's set-up: every block set, the selections recorded.
    void joinMode()
    {
        // Tests that skip joinMode() leave these blocks unset and get rows without the check box
        // or the transition pop-up, as the batch-mode tests check.
        list.selectItemBlock = [this](const std::shared_ptr<SimpleData> &item) {
            selections.push_back(item);
        };
        list.selectDefaultOutputFormatBlock = [this](const std::shared_ptr<SimpleData> &item) {
            // The item's defaultFormat is read when the report arrives, so the check-box test sees
            // the value the list had already written.
            formats.push_back({item, item->defaultFormat()});
        };
        // Each choice is kept as (row, transition code), in the order the pop-ups report it.
        list.selectTranstionEffectBlock = [this](int64_t row, int code) {
            transitions.push_back({row, code});
        };
    }

    void load(std::initializer_list<std::shared_ptr<SimpleData>> clips)
    {
        // The list holds this same shared ItemList. Tests can therefore reorder or remove items
        // through `items` and then reload, and the view sees the change. Cells exist only after
        // reloadData().
        items = std::make_shared<JoinnerTableView::ItemList>(clips);
        list.setItems(items);
        list.reloadData();
    }

    // A click on the row's empty left margin, below the thumbnail.
    void clickRow(int row) { click(list.cells().at(row), 2, 2); }

    // One flag per cell, in row order, read from each cell's own highlight rather than from
    // selectedRow().
    std::vector<bool> highlighted() const
    {
        std::vector<bool> out;
        for (JoinnerCell *cell : list.cells())
            out.push_back(cell->selected());
        return out;
    }

    // The list fills the host, so with few rows the scroll content stays at the visible 300
    // points.
    Host host{600, 300, Qt::white};
    JoinnerTableView list{platform::makeRect(0, 0, 600, 300)};
    // Shared with the list through load() or setItems(); the tests compare reported items against
    // it.
    std::shared_ptr<JoinnerTableView::ItemList> items;
    // Each report from the three blocks, in call order. A load with rows and joinMode() set adds
    // one selection for row 0.
    std::vector<std::shared_ptr<SimpleData>> selections;
    std::vector<std::pair<std::shared_ptr<SimpleData>, bool>> formats;
    std::vector<std::pair<int64_t, int>> transitions;
};

// With no items the content view still takes the full visible height, and no selection is
// reported.
TEST_F(ListFixture, EmptyListHasNoRowsAndFillsTheVisibleArea)
{
    joinMode();
    load({});
    EXPECT_TRUE(list.cells().isEmpty());
    EXPECT_EQ(list.selectedItem(), nullptr);
    EXPECT_DOUBLE_EQ(list.scrollContentView()->frame().height(), 300);
    EXPECT_TRUE(selections.empty());
}

// Row i sits at y = 300 - (i + 1) * 63, so row 0 is at 237 and row 2 at 111. The reload also
// highlights row 0 and reports it once.
TEST_F(ListFixture, ReloadStacksRowsFromTheTopAndSelectsRowZero)
{
    joinMode();
    load({clip("a.mp4"), clip("b.mp4"), clip("c.mp4")});
    ASSERT_EQ(list.cells().size(), 3);
    // Each row has a 3-point gap above it; row 0 is the top one.
    for (int i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(list.cells().at(i)->frame().origin.y, 300 - (i + 1) * 63.0) << i;
    EXPECT_EQ(list.selectedRow(), 0);
    EXPECT_EQ(list.selectedItem(), items->at(0));
    EXPECT_EQ(highlighted(), (std::vector<bool>{true, false, false}));
    ASSERT_EQ(selections.size(), 1u);
    EXPECT_EQ(selections[0], items->at(0));

    // More rows than fit: the content grows past the visible area.
    load({clip("1"), clip("2"), clip("3"), clip("4"), clip("5"), clip("6")});
    // Six rows need 6 * 63 = 378 points, more than the visible 300, so the content view is that
    // tall.
    EXPECT_DOUBLE_EQ(list.scrollContentView()->frame().height(), 6 * 63.0);
}

TEST_F(ListFixture, RowsSpanAListFilledBeforeItIsShown)
{
    // A window fills its list before it shows it; the rows must still end at the list's right edge,
    // where the check box and the pop-up sit.
    JoinnerTableView hidden(platform::makeRect(0, 0, 500, 200));
    hidden.setRowHeight(60);
    hidden.selectTranstionEffectBlock = [](int64_t, int) {};
    hidden.setItems(std::make_shared<JoinnerTableView::ItemList>(
        JoinnerTableView::ItemList{clip("a.mp4"), clip("b.mp4")}));
    hidden.reloadData();
    host.root.addSubview(&hidden);
    QCoreApplication::processEvents();
    JoinnerCell *cell = hidden.cells().at(0);
    EXPECT_EQ(cell->mapTo(&hidden, QPoint(cell->width(), 0)).x(), 500);
    // The pop-up ends 8 points inside the list's 500-point right edge; the cell itself reaches the
    // edge.
    EXPECT_EQ(cell->effectBtn()->mapTo(&hidden, QPoint(cell->effectBtn()->width(), 0)).x(), 500 - 8);
    hidden.setParent(nullptr);
}

TEST_F(ListFixture, ClicksSelectAndTheFlagSilencesOnlyTheListsOwnSelection)
{
    joinMode();
    load({clip("a.mp4"), clip("b.mp4"), clip("c.mp4")});
    // Clears the row-0 report from load(), so that only clicks are counted from here on.
    selections.clear();

    clickRow(2);
    EXPECT_EQ(highlighted(), (std::vector<bool>{false, false, true}));
    ASSERT_EQ(selections.size(), 1u);
    EXPECT_EQ(selections[0], items->at(2));
    // A click on the highlighted row does nothing.
    clickRow(2);
    EXPECT_EQ(selections.size(), 1u);

    // Moving a clip up: the list reselects without telling the client.
    items->swapItemsAt(2, 1);
    list.setSelectedRow(1);
    list.setDisabelSelectBlock(true);
    list.reloadData();
    EXPECT_EQ(selections.size(), 1u);
    EXPECT_EQ(list.selectedItem(), items->at(1));
    EXPECT_EQ(highlighted(), (std::vector<bool>{false, true, false}));
    // The flag holds for further reloads until the user clicks a row.
    list.reloadData();
    EXPECT_EQ(selections.size(), 1u);
    clickRow(0);
    EXPECT_FALSE(list.disabelSelectBlock());
    ASSERT_EQ(selections.size(), 2u);
    EXPECT_EQ(selections[1], items->at(0));
    EXPECT_EQ(highlighted(), (std::vector<bool>{true, false, false}));
    // A reload after a click (a trim edit) keeps the clicked row highlighted.
    list.setDisabelSelectBlock(true);
    list.reloadData();
    EXPECT_EQ(highlighted(), (std::vector<bool>{true, false, false}));

    // A selected row past the end highlights nothing and keeps the selected item.
    list.setSelectedRow(7);
    list.reloadData();
    EXPECT_EQ(highlighted(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(list.selectedItem(), items->at(0));

    // setItems() falls back to row 0.
    items->removeAt(0);
    // Giving the list its items again resets the selection: row 0 is selected and the old selected
    // row becomes -1.
    list.setItems(items);
    EXPECT_EQ(list.selectedRow(), 0);
    EXPECT_EQ(list.oldSelectedRow(), -1);
    EXPECT_EQ(list.selectedItem(), items->at(0));
}

// At most one item has the default format. A box click first clears the others, then reports
// through the main queue, so the report only arrives after waitUntil() lets events run. A second
// click on the same box unticks it and reports false.
TEST_F(ListFixture, CheckBoxKeepsAtMostOneFormatAndReportsAfterClearingTheOthers)
{
    joinMode();
    auto first = clip("a.mp4");
    first->setDefaultFormat(true);
    load({first, clip("b.mp4"), clip("c.mp4")});
    EXPECT_TRUE(list.cells().at(0)->defaultoutputformat()->selected());

    PNQButton *box = list.cells().at(2)->defaultoutputformat();
    click(box, 10, 10);
    // Right after the click nothing has been recorded yet: the report is queued, not sent during
    // the click.
    EXPECT_TRUE(formats.empty()) << "the report goes through the main queue";
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !formats.empty(); }));
    EXPECT_EQ(formats[0].first, items->at(2));
    EXPECT_TRUE(formats[0].second);
    EXPECT_FALSE(items->at(0)->defaultFormat());
    EXPECT_FALSE(list.cells().at(0)->defaultoutputformat()->selected());
    EXPECT_TRUE(box->selected());

    click(box, 10, 10);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return formats.size() == 2; }));
    EXPECT_EQ(formats[1].first, items->at(2));
    EXPECT_FALSE(formats[1].second);
    for (const auto &item : *items)
        EXPECT_FALSE(item->defaultFormat());
    // The single selection is the one from load(); neither box click adds another.
    EXPECT_TRUE(selections.size() == 1) << "a box click does not select its row";
}

TEST_F(ListFixture, TransitionPopUpWritesTheItemAndReportsTheRow)
{
    joinMode();
    load({clip("a.mp4"), clip("b.mp4")});
    platform::PopUpButton *popUp = list.cells().at(0)->effectBtn();
    // Four transition entries. Index 3 carries the fade-out title, and choosing it writes code 3
    // into the item.
    ASSERT_EQ(popUp->numberOfItems(), 4);
    EXPECT_EQ(popUp->itemTitleAtIndex(3), LanguageService::localizedStringForKey("FADEOUTItemTitle"));

    popUp->chooseItemAtIndex(3);
    EXPECT_EQ(items->at(0)->transitionEffect(), 3);
    ASSERT_EQ(transitions.size(), 1u);
    // The report gives the row number and the chosen code, in that order.
    EXPECT_EQ(transitions[0], (std::pair<int64_t, int>{0, 3}));

    // A reload shows the stored choice.
    list.reloadData();
    EXPECT_EQ(list.cells().at(0)->effectBtn()->indexOfSelectedItem(), 3);
}

TEST_F(ListFixture, TransitionsAreHiddenOnTheLastRowAndOnRowsWithoutPicture)
{
    joinMode();
    struct Case
    {
        std::vector<bool> pictures;
        std::vector<bool> transitionShown;
        std::vector<bool> boxShown;
    };
    // Worked case {picture, none, picture}: row 0 shows a transition; row 1 has no picture, so it
    // shows neither the transition nor the box; row 2 is the last row, so it has no transition but
    // keeps its box.
    const std::vector<Case> cases = {
        {{true}, {false}, {true}},
        {{true, true}, {true, false}, {true, true}},
        {{true, false, true}, {true, false, false}, {true, false, true}},
        // A sound-only last row: the row before it keeps its transition.
        {{true, true, false}, {true, true, false}, {true, true, false}},
    };
    for (const Case &c : cases) {
        // Each case gets a new ItemList, so rows from an earlier case cannot carry over.
        auto list_ = std::make_shared<JoinnerTableView::ItemList>();
        for (bool picture : c.pictures)
            list_->append(picture ? clip("v.mp4") : clip("a.m4a", 0, 0));
        items = list_;
        list.setItems(items);
        list.reloadData();
        for (size_t i = 0; i < c.pictures.size(); ++i) {
            JoinnerCell *cell = list.cells().at(int(i));
            EXPECT_EQ(!cell->effectBtn()->isHidden(), c.transitionShown[i])
                << c.pictures.size() << " row " << i;
            EXPECT_EQ(!cell->effectLabel()->isHidden(), c.transitionShown[i])
                << c.pictures.size() << " row " << i;
            EXPECT_EQ(!cell->defaultoutputformat()->isHidden(), c.boxShown[i])
                << c.pictures.size() << " row " << i;
        }
    }
}

TEST_F(ListFixture, DisabledListIgnoresClicksAndLocksBoxesAndTransitions)
{
    joinMode();
    load({clip("a.mp4"), clip("b.mp4")});
    selections.clear();
    // Disabling before the reload shows that a reload turns the list and every cell back on.
    list.setEnabele(false);
    // Every reload gives the rows back; a window that keeps them locked (a running join) locks them again.
    list.reloadData();
    EXPECT_TRUE(list.enabele());
    for (JoinnerCell *cell : list.cells())
        EXPECT_TRUE(cell->enabele());
    // The list is disabled again after the reload, as a window that keeps it locked would do.
    list.setEnabele(false);
    selections.clear();
    for (JoinnerCell *cell : list.cells()) {
        EXPECT_FALSE(cell->enabele());
        EXPECT_FALSE(cell->defaultoutputformat()->isEnabled());
        EXPECT_FALSE(cell->effectBtn()->isEnabled());
    }
    clickRow(1);
    click(list.cells().at(1)->defaultoutputformat(), 10, 10);
    // Two event passes give any report queued through the main queue time to arrive, so an empty
    // `formats` means no report was sent.
    TestEnvironment::processEvents();
    TestEnvironment::processEvents();
    EXPECT_TRUE(selections.empty());
    EXPECT_TRUE(formats.empty());
    EXPECT_EQ(list.selectedRow(), 0);

    // Enabling the list again unlocks the controls on existing cells without a reload.
    list.setEnabele(true);
    EXPECT_TRUE(list.cells().at(0)->effectBtn()->isEnabled());
    EXPECT_TRUE(list.cells().at(1)->defaultoutputformat()->isEnabled());
    clickRow(1);
    EXPECT_EQ(selections.size(), 1u);
}

TEST_F(ListFixture, BatchModeHasNoBoxNoTransitionAndARowProgress)
{
    // Only the select block is set, which gives the batch rows: no box, no transition, and a
    // progress bar that starts hidden.
    list.selectItemBlock = [this](const std::shared_ptr<SimpleData> &item) { selections.push_back(item); };
    load({clip("a.mp4"), clip("b.mp4"), clip("c.mp4")});
    for (JoinnerCell *cell : list.cells()) {
        EXPECT_TRUE(cell->defaultoutputformat()->isHidden());
        EXPECT_TRUE(cell->effectBtn()->isHidden());
        EXPECT_TRUE(cell->effectLabel()->isHidden());
        EXPECT_TRUE(cell->progress()->isHidden());
    }
    selections.clear();

    // showProgress() selects the row, reports it, and shows that row's bar.
    list.showProgress(1);
    EXPECT_EQ(list.selectedRow(), 1);
    EXPECT_FALSE(list.cells().at(1)->progress()->isHidden());
    ASSERT_EQ(selections.size(), 1u);
    EXPECT_EQ(selections[0], items->at(1));
    // The row selected before keeps its highlight until the next selection.
    EXPECT_EQ(highlighted(), (std::vector<bool>{true, true, false}));

    // The float overload drives the selected row's bar.
    list.setExportProgress(0.5f);
    EXPECT_FALSE(list.cells().at(1)->progress()->isHidden());
    EXPECT_FLOAT_EQ(list.cells().at(1)->progress()->progress(), 0.5f);
    // Each end value starts from a bar shown at 0.25; both 1.0 and -1.0 hide it.
    for (float done : {1.0f, -1.0f}) {
        list.setExportProgress(0.25f);
        list.setExportProgress(done);
        EXPECT_TRUE(list.cells().at(1)->progress()->isHidden()) << done;
    }

    list.showProgress(2);
    EXPECT_FALSE(list.cells().at(2)->progress()->isHidden());
    // Two files exporting at once: each row's own bar, whichever is selected.
    list.setExportProgress(int64_t(0), 0.75f);
    EXPECT_FLOAT_EQ(list.cells().at(0)->progress()->progress(), 0.75f);
    EXPECT_FALSE(list.cells().at(0)->progress()->isHidden());
    EXPECT_EQ(list.selectedRow(), 2);
    list.hiddenProgress(2);
    EXPECT_TRUE(list.cells().at(2)->progress()->isHidden());
    // Rows past the end are ignored.
    list.showProgress(3);
    list.hiddenProgress(3);
    EXPECT_EQ(list.selectedRow(), 2);
}

TEST_F(ListFixture, AReloadPaintsNoRowBeforeItIsWhole)
{
    // The batch cutter's list: rows without box or transition, the second file selected.
    load({clip("a.mp4"), clip("b.mp4"), clip("c.mp4")});
    list.setSelectedRow(1);
    // Lets the first paint happen before the watch starts, so only paints during the reload are
    // recorded.
    QCoreApplication::processEvents();

    // Every paint of a row while the list is rebuilt, with what the row showed then.
    struct Watch : QObject
    {
        // Installed for the whole application, so paints of every cell, old or new, pass through
        // it while reloadData() runs.
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Paint && inReload)
                if (auto *cell = qobject_cast<JoinnerCell *>(watched))
                    painted.push_back({cell->index(), cell->selected(), cell->defaultoutputformat()->isVisible()});
            // Returning false lets each paint go on to its widget unchanged.
            return false;
        }
        struct Paint
        {
            int64_t row;
            bool selected, box;
        };
        bool inReload = false;
        std::vector<Paint> painted;
    } watch;
    qApp->installEventFilter(&watch);
    watch.inReload = true;
    list.reloadData();
    watch.inReload = false;
    qApp->removeEventFilter(&watch);
    // These checks say which rule a stray paint broke; the emptiness check after them requires
    // that no paint happened at all.
    for (const Watch::Paint &p : watch.painted) {
        EXPECT_EQ(p.selected, p.row == 1) << "row " << p.row << " painted with another row's highlight";
        EXPECT_FALSE(p.box) << "row " << p.row << " painted with the format box the list hides";
    }
    EXPECT_TRUE(watch.painted.empty()) << "the rows are painted after the reload, whole";
    EXPECT_EQ(highlighted(), (std::vector<bool>{false, true, false}));
}

// 3725.5 s reads 01:02:05.50 (3600 + 120 + 5.5). The cut from 1.5 s to 4.0 s gives 00:00:02.50.
TEST_F(ListFixture, RowShowsTheClipsFigures)
{
    joinMode();
    auto item = clip("holiday.mkv", 1920, 1080);
    item->sourceData()->setDuration(3725.5f);
    item->setCutTimeRange_start(1500000);
    item->setCutTimeRange_stop(4000000);
    load({item});
    JoinnerCell *cell = list.cells().at(0);
    EXPECT_EQ(cell->scrLabel()->text(), QStringLiteral("holiday.mkv"));
    EXPECT_EQ(cell->sourceDurationLabel()->text(), QStringLiteral("01:02:05.50"));
    EXPECT_EQ(cell->sourceFrameLabel()->text(), QStringLiteral("1920x1080"));
    EXPECT_EQ(cell->sourceSizeLabel()->text(), QStringLiteral("12.3MB"));
    EXPECT_EQ(cell->cuttedTimeLabel()->text(), QStringLiteral("00:00:02.50"));

    const std::vector<std::pair<float, QString>> sizes = {
        {1.0f, "1.0MB"}, {2048.0f, "2048.0MB"}, {0.5f, "500.0KB"}, {0.0004f, "400.0B"}};
    for (const auto &[megabytes, text] : sizes)
        EXPECT_EQ(JoinnerCell::sizeText(megabytes), text) << megabytes;
}

// The share of the thumbnail place covered by the picture's colour, by rows and columns.
struct Coverage
{
    // Number of rows and of columns covered by the colour.
    int rows = 0;
    int columns = 0;
};

// Counts exact colour matches down the middle column (rows) and across the middle row (columns) of
// a grab of the view.
Coverage coverage(ImageView *view, const QColor &color)
{
    const QImage shot = controltest::shot(view);
    Coverage c;
    for (int y = 0; y < shot.height(); ++y)
        if (shot.pixelColor(shot.width() / 2, y) == color)
            ++c.rows;
    for (int x = 0; x < shot.width(); ++x)
        if (shot.pixelColor(x, shot.height() / 2) == color)
            ++c.columns;
    return c;
}

TEST_F(ListFixture, ThumbnailIsScaledIntoItsPlaceKeepingItsShape)
{
    joinMode();
    // Thumbnails are 180 pixels high with the picture's own shape: wide and portrait.
    auto wide = clip("wide.mp4", 1920, 1080);
    wide->setThumbImage(solid(Qt::red, 320, 180));
    auto tall = clip("tall.mp4", 1080, 1920);
    tall->setThumbImage(solid(Qt::red, 101, 180));
    load({wide, tall});
    QCoreApplication::processEvents();

    ImageView *wideView = list.cells().at(0)->thumbImageView();
    // Both thumbnail places are 76 x 48, whatever the picture's shape.
    ASSERT_DOUBLE_EQ(wideView->frame().width(), 76);
    ASSERT_DOUBLE_EQ(wideView->frame().height(), 48);
    // 16:9 in 76 x 48: the full width, about 43 of the 48 rows.
    const Coverage w = coverage(wideView, Qt::red);
    EXPECT_EQ(w.columns, 76);
    // 320 x 180 scaled to the 76-point width is 76 * 180 / 320 = 42.75 rows tall, about 43.
    EXPECT_NEAR(w.rows, 43, 1);
    // 101:180 in 76 x 48: all 48 rows, about 27 columns.
    const Coverage t = coverage(list.cells().at(1)->thumbImageView(), Qt::red);
    EXPECT_EQ(t.rows, 48);
    // 101 x 180 scaled to the 48-point height is 48 * 101 / 180 ≈ 26.9 columns wide, about 27.
    EXPECT_NEAR(t.columns, 27, 1);
}

TEST_F(ListFixture, SoundOnlyClipWithoutThumbnailShowsTheAudioIcon)
{
    joinMode();
    load({clip("song.m4a", 0, 0)});
    // A 0 x 0 clip with no thumbnail set shows this resource image in place of a picture.
    const QImage icon = ResourceService::imageWithfileName("Cut/musicIconB.png");
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(list.cells().at(0)->thumbImageView()->image(), icon);
}

} // namespace

// In the join window's 600-point list, no text of a row runs into another text or control of the row, in
// any language: the longer translations of the check box's title once ran into the source's size, and the
// box stands 240 points from the row's right end.
TEST(JoinnerRowLayout, ABatchRowsProgressCoversNoText)
{
    // The batch cutter's list is 384 points wide; the joiner's 600.
    for (const double width : {384.0, 600.0}) {
        // Each width gets its own host and list; the trace names the width in any failure.
        SCOPED_TRACE(width);
        Host host{int(width), 200, Qt::white};
        JoinnerTableView list{platform::makeRect(0, 0, width, 200)};
        host.root.addSubview(&list);
        list.setRowHeight(60);
        list.setItems(std::make_shared<JoinnerTableView::ItemList>(
            JoinnerTableView::ItemList{clip(QStringLiteral("a.mp4")), clip(QStringLiteral("b.mp4"))}));
        list.reloadData();
        // Shows row 0's bar. The bar must lie inside the cell and be at least 100 points wide
        // before the texts are compared with it.
        list.showProgress(0);
        JoinnerCell *cell = list.cells().at(0);
        const QRectF bar = QRectF(cell->progress()->geometry());
        ASSERT_FALSE(cell->progress()->isHidden());
        EXPECT_TRUE(QRectF(cell->rect()).contains(bar));
        EXPECT_GE(bar.width(), 100);

        std::vector<QRectF> texts;
        // Collects the ink rectangle of every non-blank text drawn inside the cell, mapped into
        // cell coordinates. grab() makes the cell draw so that the observer sees the text. The
        // observer is then cleared, because it captures locals of this loop.
        platform::View::setDrawnTextObserver([&](const platform::View::DrawnText &t) {
            if (t.widget && cell->isAncestorOf(t.widget) && !t.text.trimmed().isEmpty())
                texts.push_back(QFontMetricsF(t.font)
                                    .boundingRect(t.room, t.flags, t.text)
                                    .translated(t.widget->mapTo(cell, QPoint(0, 0))));
        });
        cell->grab();
        platform::View::setDrawnTextObserver(nullptr);
        // At least six texts must be found, so the overlap checks cannot pass on an empty set.
        ASSERT_GE(texts.size(), 6u);
        for (const QRectF &text : texts)
            EXPECT_FALSE(text.intersects(bar)) << text.x() << "," << text.y();
        list.setParent(nullptr);
    }
}

// The batch cutter's rows have no check box: a field recording's name shows whole on the top row, a
// longer one shortened in the middle, never cut off at the label's edge.
TEST(JoinnerRowLayout, ABatchRowShowsTheFilesNameWholeOrShortenedInTheMiddle)
{
    Host host{384, 200, Qt::white};
    JoinnerTableView list{platform::makeRect(0, 0, 384, 200)};
    host.root.addSubview(&list);
    list.setRowHeight(60);
    // The first name should fit the 384-point row whole. The second is long enough to be shortened
    // with an ellipsis (U+2026).
    const QString field = QStringLiteral("sw2-h264-aac-chapters-720p25-120s.mp4");
    const QString longer = QStringLiteral("holiday-2026-08-14-beach-afternoon-with-the-whole-family-part-03.mp4");
    list.setItems(std::make_shared<JoinnerTableView::ItemList>(
        JoinnerTableView::ItemList{clip(field), clip(longer)}));
    list.reloadData();
    for (JoinnerCell *cell : list.cells()) {
        const QString name = QFileInfo(cell->fileData()->path()).fileName();
        SCOPED_TRACE(name.toStdString());
        QString drawn;
        QRectF ink;
        platform::View::setDrawnTextObserver([&](const platform::View::DrawnText &t) {
            if (t.widget == cell->scrLabel()) {
                drawn = t.text;
                ink = QFontMetricsF(t.font).boundingRect(t.room, t.flags, t.text);
            }
        });
        cell->grab();
        platform::View::setDrawnTextObserver(nullptr);
        // The tooltip always holds the full name, whether it is shortened or not.
        EXPECT_EQ(cell->scrLabel()->toolTip(), name);
        EXPECT_LE(ink.width(), cell->scrLabel()->frame().width());
        // Half a point of slack for font rounding; a second line would exceed it.
        EXPECT_LE(ink.height(), cell->scrLabel()->frame().height() + 0.5) << "one line";
        if (name == field) {
            EXPECT_EQ(drawn, name);
        } else {
            // The shown text must be a start and an end of the real name around one ellipsis, with
            // at least four characters after it.
            ASSERT_TRUE(drawn.contains(QChar(0x2026))) << drawn.toStdString();
            const QStringList ends = drawn.split(QChar(0x2026));
            EXPECT_TRUE(name.startsWith(ends.front()) && name.endsWith(ends.back()));
            EXPECT_GE(ends.back().size(), 4) << "the type stays readable";
        }
    }
    list.setParent(nullptr);
}

TEST(JoinnerRowLayout, NoTextRunsIntoAnotherInAnyLanguage)
{
    // Each language index is stored under AppLanguage and applied before a fresh list is built.
    // The setting is removed and applied again after the loop.
    for (int language = 0; language < LanguageService::languageSetSize(); ++language) {
        platform::UserDefaults::standard().setValue(QStringLiteral("AppLanguage"), language);
        LanguageService::setLanguage();
        Host host{600, 200, Qt::white};
        JoinnerTableView list{platform::makeRect(0, 0, 600, 200)};
        host.root.addSubview(&list);
        list.setRowHeight(60);
        list.setItems(std::make_shared<JoinnerTableView::ItemList>(
            JoinnerTableView::ItemList{clip(QStringLiteral("a.mp4")), clip(QStringLiteral("b.mp4"))}));
        list.reloadData();
        JoinnerCell *cell = list.cells().at(0);

        struct Part
        {
            QRectF rect;
            const QWidget *owner;
            QString text;
        };
        std::vector<Part> parts;
        platform::View::setDrawnTextObserver([&](const platform::View::DrawnText &t) {
            if (!t.widget || !cell->isAncestorOf(t.widget) || t.text.trimmed().isEmpty())
                return;
            const QRectF ink = QFontMetricsF(t.font).boundingRect(t.room, t.flags, t.text);
            parts.push_back({ink.translated(t.widget->mapTo(cell, QPoint(0, 0))), t.widget, t.text});
        });
        cell->grab();
        platform::View::setDrawnTextObserver(nullptr);
        ASSERT_GE(parts.size(), 6u);
        // The pop-up and the box join the set as whole rectangles, so texts are checked against
        // the controls as well as against each other.
        for (const QWidget *control : {static_cast<const QWidget *>(cell->effectBtn()),
                                       static_cast<const QWidget *>(cell->defaultoutputformat())})
            parts.push_back({QRectF(control->geometry()), control, QStringLiteral("(control)")});

        for (size_t i = 0; i < parts.size(); ++i) {
            EXPECT_TRUE(QRectF(cell->rect()).contains(parts[i].rect))
                << LanguageService::currentLanguageFolder().toStdString() << ": "
                << parts[i].text.toStdString();
            for (size_t j = i + 1; j < parts.size(); ++j) {
                // A control's own text lies inside it, so pairs where one owner contains the other
                // are skipped.
                const QWidget *a = parts[i].owner, *b = parts[j].owner;
                if (a == b || a->isAncestorOf(b) || b->isAncestorOf(a))
                    continue;
                EXPECT_FALSE(parts[i].rect.intersects(parts[j].rect))
                    << LanguageService::currentLanguageFolder().toStdString() << ": \""
                    << parts[i].text.toStdString() << "\" runs into \"" << parts[j].text.toStdString()
                    << "\"";
            }
        }
        list.setParent(nullptr);
    }
    // Clears the stored language and applies it again, so later tests do not run in the last
    // language of the loop.
    platform::UserDefaults::standard().remove(QStringLiteral("AppLanguage"));
    LanguageService::setLanguage();
}
