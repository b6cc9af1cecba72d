#include "flag/FlagRead.h"

FlagRead ReadFlag(const std::string& fileName, FlagFiles& files, FlagFiles::Requests& requests)
{
    FlagRead read;
    TFlagReader reader(files, requests);
    reader.AssignName(fileName);
    reader.OpenForInput();
    if ((read.error = TakeIOResult()) != 0)
        return read;

    // Should the read fail, the reader closes the file as it goes, and drops
    // any failure of that close.
    const unsigned char flag = reader.ReadChar();
    if ((read.error = TakeIOResult()) != 0)
        return read;
    read.flag = flag;

    reader.Close();
    read.error = TakeIOResult();
    return read;
}
