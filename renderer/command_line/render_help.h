// The renderer's usage line and --help, made from its option table.
#pragma once

#include <string>

// "usage: kvirlamo-render VIEW [FIELD=TEXT ...] [--size WIDTH[xHEIGHT]] ... | kvirlamo-render join ..."
std::string RenderUsage();

// The text that --help shows: usage, views, fields and their meaning, options and examples.
std::string RenderHelp();
