/*
 * Logs each track's destruction; copy() goes through the private copy constructor.
 */
#include "model/MusicInfo.h"

#include "platform/Log.h"

MusicInfo::~MusicInfo()
{
    platform::log("%s", "-[MusicInfo dealloc]");
}

std::shared_ptr<MusicInfo> MusicInfo::copy() const
{
    return std::shared_ptr<MusicInfo>(new MusicInfo(*this));
}
