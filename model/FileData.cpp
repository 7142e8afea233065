#include "model/FileData.h"

#include "platform/Log.h"

FileData::~FileData()
{
    platform::log("%s", "-[FileData dealloc]");
}
