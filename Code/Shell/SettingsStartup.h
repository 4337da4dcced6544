// The start-up's reading of the settings file: the language for the
// application object and the sound set-up for the sound manager.
#pragma once

#include <string>

// Reads the settings file of the start-up folder and hands the language to
// the application object and the sound set-up to the sound manager; 1/0 as
// ReadIniSettings (Game/Settings.h); on 0 the file's path and the reason go
// to why.
int ReadIniFile(std::string* why = nullptr);
