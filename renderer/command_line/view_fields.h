// Each view's fields as the command line names them: their texts, what kind of number each holds
// and the fallback that a text that is no number takes.
#pragma once

#include "fractal/fields/field_texts.h"
#include "fractal/fields/views.h"

#include <string>
#include <utility>
#include <variant>
#include <vector>

// The fields with the texts the window starts with.
ViewFields StoredFields(View view);
// The fields' names, in the order in which the window reads them.
std::vector<std::string> FieldNames(View view);
// The name of the view's adder field (adderEd, Jaddered, Daddered).
std::string AdderFieldName(View view);

// Sets a field's text; false when the view has no field of that name.
bool SetFieldText(ViewFields& fields, const std::string& name, const std::string& text);
// Each field's name and text, in the order in which the window reads them.
std::vector<std::pair<std::string, std::string>> FieldTexts(const ViewFields& fields);

// The shortest text that a field reads as exactly this finite value.
std::string RealText(double value);

// The value that a text that is no number takes in the named field, as text.
std::string FallbackOf(View view, const std::string& name);
// Whether the text is a number that the field reads (otherwise it takes the fallback).
bool IsNumberOfField(View view, const std::string& name, const std::string& text);
