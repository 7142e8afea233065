/*
 * Watermark settings start with opaque blue text and a font name picked by
 * LanguageService::isalaboLanguage(); each record logs its destruction, and copy() builds a
 * separate shared record with the same values.
 */
#include "model/WaterParam.h"

#include "services/LanguageService.h"
#include "platform/Log.h"

// The language is asked once, while the record is built. A record made earlier keeps its font name
// when the language changes later, and so does any copy of it.
WaterParam::WaterParam()
    : m_waterFontName(LanguageService::isalaboLanguage() ? QStringLiteral("Muna")
                                                         : QStringLiteral(".AppleSystemUIFont")),
      m_waterFontColor(QColor::fromRgbF(0.0f, 0.0f, 1.0f, 1.0f))
{
}

WaterParam::~WaterParam()
{
    platform::log("%s", "-[WaterParam dealloc]");
}

std::shared_ptr<WaterParam> WaterParam::copy() const
{
    // Every field is assigned by hand, so a field added to the class only reaches copies once it
    // is listed here too.
    auto other = std::make_shared<WaterParam>();
    other->m_waterAlph = m_waterAlph;
    other->m_waterImagePath = m_waterImagePath;
    other->m_waterRect = m_waterRect;
    other->m_waterText = m_waterText;
    other->m_waterType = m_waterType;
    other->m_waterPercentClipRect = m_waterPercentClipRect;
    other->m_waterFontName = m_waterFontName;
    other->m_waterFontSize = m_waterFontSize;
    other->m_waterFontColor = m_waterFontColor;
    other->m_waterViewFrameWidth = m_waterViewFrameWidth;
    return other;
}
