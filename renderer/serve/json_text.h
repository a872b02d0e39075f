// The few JSON texts that the server answers with, written by hand: strings, booleans and objects.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

// The text as a JSON string, quoted and escaped.
std::string JsonString(std::string_view text);

// An object of the members, each a name and its value's JSON text, in order.
std::string JsonObject(std::initializer_list<std::pair<std::string_view, std::string>> members);
