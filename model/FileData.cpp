#include "model/FileData.h"

#include "platform/Log.h"

#include <algorithm>
#include <cmath>

FileData::~FileData()
{
    platform::log("%s", "-[FileData dealloc]");
}

int FileData::shownWidth() const
{
    if (!(m_aspect > 0) || m_height <= 0)
        return m_width;
    // Bounded, so a nonsense aspect cannot overflow; the users refuse or clamp sizes that large.
    return int(std::clamp(std::round(m_height * m_aspect), 1.0, double(1 << 24)));
}

QString FileData::shownSizeText() const
{
    return QString::asprintf("%dx%d", shownWidth(), m_height);
}
