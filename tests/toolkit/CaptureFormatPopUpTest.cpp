// The capture-format pop-up of the list tool windows: its items come from the localised texts without
// their double quotes, an item left empty is not listed, and a choice still names the format it shows.
#include "toolkit/CaptureFormatPopUp.h"

#include "controls/PNQButton.h"
#include "platform/FontAlias.h"
#include "platform/PopUpButton.h"
#include "services/LanguageService.h"
#include "tests/support/TempResources.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <optional>

namespace {

class CaptureFormatPopUpTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        m_resources.reset();
        LanguageService::setLanguage(); // the real tables again, for the tests that follow
    }

    // Builds the pop-up with the English table holding `table` (null: the shipped tables).
    void build(const char *table)
    {
        if (table) {
            m_resources.emplace();
            m_resources->write(QStringLiteral("en.lproj/Main.strings"), table);
            LanguageService::setLanguage();
        }
        m_popUp.build(new PNQButton(platform::makeRect(10, 4, 30, 20), &m_row), nullptr, nullptr);
        m_popUp.choiceBlock = [this](int index) { m_chosen.push_back(index); };
    }

    QWidget m_row;
    std::optional<TempResources> m_resources;
    CaptureFormatPopUp m_popUp;
    std::vector<int> m_chosen;
};

TEST_F(CaptureFormatPopUpTest, ItemsAreTheFormatsInTheSystemFont14Black)
{
    build(nullptr);
    platform::PopUpButton *popUp = m_popUp.popUp();
    ASSERT_EQ(popUp->itemTitles(), (QStringList{"png", "jpg", "bmp"}));
    EXPECT_TRUE(popUp->isHidden());
    for (int i = 0; i < popUp->numberOfItems(); ++i) {
        const platform::StyledTitle styled = popUp->itemStyledTitle(i);
        ASSERT_TRUE(styled.font.has_value());
        EXPECT_EQ(*styled.font, platform::FontAlias::systemFont(14));
        EXPECT_EQ(styled.color, QColor(Qt::black));
    }
    popUp->chooseItemAtIndex(1);
    EXPECT_EQ(m_chosen, std::vector<int>{1});
}

TEST_F(CaptureFormatPopUpTest, QuotesAreRemovedAndAnEmptyTextIsLeftOut)
{
    // "jpg" holds only quotes: once they are gone nothing is left, so the list is png, bmp.
    build("\"png\" = \"\\\"png\\\"\";\n\"jpg\" = \"\\\"\\\"\";\n\"bmp\" = \"b\\\"mp\";\n");
    platform::PopUpButton *popUp = m_popUp.popUp();
    ASSERT_EQ(popUp->itemTitles(), (QStringList{"png", "bmp"}));
    EXPECT_EQ(popUp->itemStyledTitle(1).text, "bmp");
    popUp->chooseItemAtIndex(1);
    popUp->chooseItemAtIndex(0);
    EXPECT_EQ(m_chosen, (std::vector<int>{2, 0})) << "the second item is bmp, not jpg";
}

} // namespace
