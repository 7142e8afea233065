#include "model/MusicInfo.h"

#include "platform/Log.h"

MusicInfo::~MusicInfo()
{
    platform::log("%s", "-[MusicInfo dealloc]");
}
