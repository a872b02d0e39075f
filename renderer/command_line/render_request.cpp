// Reading the headless renderer's command line into what it is asked to do, through its option table.
#include "render_request.h"

#include "renderer/command_line/option_table.h"
#include "renderer/output/messages.h"

#include "fractal/deep/centred_window.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <map>
#include <utility>

namespace {

using Reason = std::optional<std::string>;

// Matches the whole name, with no abbreviations, and gives null for an unknown one. The pointer
// leads into the table, so this relies on RenderOptions handing out one lasting table rather than
// a temporary.
const Option* FindOption(std::string_view name)
{
    const auto& options = RenderOptions();
    const auto found = std::ranges::find(options, name, &Option::name);
    return found == options.end() ? nullptr : &*found;
}

// Whether an argument is an option's name rather than a value or a negative number ("-2", "-.5").
bool LooksLikeOption(const std::string& argument)
{
    // A lone "-" is no option either, as it stands for standard output. The cast is needed because
    // isdigit is undefined for the negative values that a plain char can hold.
    return argument.size() > 1 && argument[0] == '-' && !std::isdigit(uint8_t(argument[1])) && argument[1] != '.';
}

// Help or version when an argument, not an option's value, asks for it.
std::optional<RenderInfo> InfoAskedFor(const std::vector<std::string>& arguments)
{
    // Runs over the raw arguments before anything is checked, so help is given even when the rest
    // of the line is wrong. The first request wins: "--version --help" shows the version.
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help" || argument == "-h")
            return RenderInfo::Help;
        if (argument == "--version")
            return RenderInfo::Version;
        const Option* option = FindOption(argument);
        // Skips the option's value, so "-o --help" names a file and does not ask for help. The
        // form "--size=300" is not found in the table under that name, and rightly skips nothing,
        // since it carries its value itself.
        if (option != nullptr && !option->value.empty())
            ++i;
    }
    return std::nullopt;
}

// The command line sorted but not yet interpreted. The keys view the names in the option table,
// not the arguments, and the operands keep the order in which they were given.
struct SplitArguments {
    std::map<std::string_view, std::vector<std::string>> options; // by name: the values, "" for a flag
    std::vector<std::string> operands;
};

// Splits the arguments into options, as "NAME VALUE" or "--NAME=VALUE", and the other arguments; or the
// reason why they cannot be.
std::variant<SplitArguments, std::string> SplitOptions(const std::vector<std::string>& arguments)
{
    SplitArguments split;
    // Argument 0 is the word that chose the command, or the view, and its caller has dealt with
    // it. The vector must therefore not start with an option that matters.
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (!LooksLikeOption(argument)) {
            split.operands.push_back(argument);
            continue;
        }
        // Only names with two dashes are split, and at the first '=': "--to=P=-0.123" gives "--to"
        // and "P=-0.123". "-o=x" stays whole and is refused as unknown. Without an '=' npos makes
        // substr take the whole argument.
        const size_t equals = argument.starts_with("--") ? argument.find('=') : std::string::npos;
        const std::string name = argument.substr(0, equals);
        const Option* option = FindOption(name);
        if (option == nullptr)
            return "unknown option " + Quoted(name) + "; kvirlamo-render --help lists the options";
        std::string value;
        if (equals != std::string::npos) {
            // A flag refuses even an empty value, as in "--help-like=", because the '=' alone is
            // what counts.
            if (option->value.empty())
                return name + " takes no value";
            value = argument.substr(equals + 1);
        } else if (!option->value.empty()) {
            if (i + 1 == arguments.size())
                return name + " needs a value";
            // The next argument is taken whatever it looks like, so values such as "-" or "-0.5"
            // work. The increment keeps it from being read again as an option or operand.
            value = arguments[++i];
        }
        // The entry is made on first use, with no values. The key has to be the table's name: the
        // local `name` dies at the end of this turn, and the map holds only a view.
        auto& values = split.options[option->name];
        if (!values.empty() && !option->repeatable)
            return name + " is given more than once";
        // A flag stores its empty text too, so that the test above notices when it is given twice.
        values.push_back(value);
    }
    return split;
}

// "mandelbrot, julia or dragon".
std::string ViewChoices()
{
    std::string choices;
    for (size_t i = 0; i < std::size(kAllViews); ++i) {
        // The last name is joined by "or", the others by commas: with three views, i = 1 gives ",
        // " and i = 2 gives " or ".
        if (i > 0)
            choices += i + 1 == std::size(kAllViews) ? " or " : ", ";
        choices += ViewName(kAllViews[i]);
    }
    return choices;
}

// How the usage names a mode in "works only with ...".
std::string ModeText(unsigned mode)
{
    switch (mode) {
    case kWholePicture:
        return "a whole picture";
    case kPartOfPicture:
        return "--part K/N";
    case kFilm:
        return "--frames N";
    case kServe:
        return "serve";
    case kTiles:
        return "tiles";
    // Everything not listed above reads as join, so a new mode needs its own case.
    default:
        return "join";
    }
}

// The mode that the given options choose, or the reason why they choose none or one that not every
// given option is taken by.
std::variant<unsigned, std::string> ChosenMode(const SplitArguments& split, unsigned command)
{
    const auto given = [&](const Option& option) { return split.options.contains(option.name); };
    // With these commands the word itself settles the mode, and options cannot change it. Any
    // other command, such as kDrawing, starts as a whole picture, which one option may turn into a
    // part or a film.
    const bool fixed = command == kJoin || command == kServe || command == kTiles;
    unsigned mode = fixed ? command : unsigned(kWholePicture);
    std::string_view chosenBy;
    for (const Option& option : RenderOptions()) {
        if (!given(option) || option.makes == 0 || fixed)
            continue;
        // Two options that each make a mode conflict. Both are named in the table's order,
        // whatever their order on the command line.
        if (!chosenBy.empty())
            return std::string(chosenBy) + " and " + std::string(option.name) +
                   " do not go together: a part is of one picture, a film has many";
        mode = option.makes;
        chosenBy = option.name;
    }
    // Tiles takes options by a mask of its own rather than by its mode bit, because it shares the
    // options of a picture.
    const unsigned taken = mode == kTiles ? kTakenByTiles : mode;
    // A second pass, because the mode is settled only after the whole table has been seen: the
    // option that makes it may come after one that depends on it.
    for (const Option& option : RenderOptions()) {
        if (!given(option) || (option.modes & taken) != 0)
            continue;
        if (mode == kTiles)
            return "tiles does not take " + std::string(option.name) + "; kvirlamo-render --help lists its options";
        if (mode == kJoin)
            return "join takes -o FILE and the parts, not " + std::string(option.name);
        if (mode == kServe)
            return "serve does not take " + std::string(option.name) + "; kvirlamo-render --help lists its options";
        // Names the modes that would take the option: one with the kFilm bit alone gives "works
        // only with --frames N".
        std::string modes;
        for (const unsigned taker : {kWholePicture, kPartOfPicture, kFilm, kServe})
            if ((option.modes & taker) != 0) {
                if (!modes.empty())
                    modes += " or ";
                modes += ModeText(taker);
            }
        return std::string(option.name) + " works only with " + modes;
    }
    return mode;
}

// Reads each given option, in the table's order, into the draft.
Reason ReadOptions(CommandDraft& draft, const SplitArguments& split)
{
    // Going by the table rather than the command line makes the result independent of the order in
    // which different options are typed. The values of a repeated option keep their typed order.
    // The first reason stops the reading and leaves the draft half filled, so callers drop it.
    for (const Option& option : RenderOptions()) {
        const auto given = split.options.find(option.name);
        if (given == split.options.end())
            continue;
        for (const std::string& value : given->second)
            if (auto reason = option.read(draft, value))
                return reason;
    }
    return std::nullopt;
}

// Reads the FIELD=TEXT arguments into the fields, or the reason why one cannot be.
Reason SetFields(View view, ViewFields& fields, const std::vector<std::string>& operands)
{
    const auto facts = FieldFactsOf(view);
    // Made before the loop, while the fields still hold the texts they came with, so the example
    // in the message shows one of those.
    const std::string example = facts.front().name + "=" + FieldTexts(fields).front().second;
    std::vector<std::string> given;
    for (const std::string& operand : operands) {
        const size_t equals = operand.find('=');
        // Cut at the first '=', so any further one belongs to the text.
        const std::string name = operand.substr(0, equals);
        if (equals == std::string::npos) {
            // A bare field name, as in "X0 -2", gets a hint about the '='; any other word is
            // reported as unknown.
            if (std::ranges::find(facts, name, &FieldFacts::name) != facts.end())
                return "a field is given as FIELD=TEXT: write " + Quoted(name + "=TEXT") + " instead of " +
                       Quoted(name) + " and its text";
            return "unknown argument " + Quoted(operand) + "; a field is given as FIELD=TEXT, such as " + example;
        }
        if (auto reason = SetNamedField(view, fields, name, operand.substr(equals + 1)))
            return reason;
        // By now the repeated field has overwritten the first text, which does no harm because the
        // reason ends the parsing.
        if (std::ranges::find(given, name) != given.end())
            return "the field " + name + " is given more than once";
        given.push_back(name);
    }
    return std::nullopt;
}

// The first field whose text is no number, named with what to write instead.
Reason NoNumber(View view, const std::vector<std::pair<std::string, std::string>>& texts)
{
    const auto facts = FieldFactsOf(view);
    for (const auto& [name, text] : texts) {
        // Each name must be a field of this view, since the search result is used without a test.
        const FieldFacts& field = *std::ranges::find(facts, name, &FieldFacts::name);
        if (!IsNumberOfField(field, text))
            return name + " " + Quoted(text) + " is no number; write " +
                   (field.real ? "a decimal number such as -0.5 or 1e-3" : "a whole number such as 48 or $30") +
                   ", or give --window-fallbacks to read it as the window does (as " + FallbackText(field) + ")";
    }
    return std::nullopt;
}

// Sets the Mandelbrot window's edges from --center and --width: in the picture, and in a film's last
// frame where --to does not move them.
Reason SetCentredWindow(CommandDraft& draft, const std::vector<std::string>& operands)
{
    // Must run after ReadOptions, which fills in the centre, the width and the picture size used
    // here, and before the check for numbers in ParseDrawing, which then covers the edges set
    // here.
    if (!draft.center && !draft.width)
        return std::nullopt;
    // Exactly one of the two is given here, and the message names it first and the missing one
    // second.
    if (!draft.center || !draft.width)
        return std::string(draft.center ? "--center" : "--width") + " needs " +
               (draft.center ? "--width" : "--center") + " too: they give the window's centre and width together";
    Picture& picture = draft.picture.picture;
    if (picture.view != View::Mandelbrot)
        return "--center and --width give the Mandelbrot window; the " + std::string(ViewName(picture.view)) +
               " view has none";
    // The order matters: text i of CentredWindow's result is put into the field named kEdges[i].
    static constexpr const char* kEdges[] = {"X0", "X1", "Y0", "Y1"};
    // Looks at the arguments and not at the fields, because a field holds a text even when nobody
    // gave it.
    for (const std::string& operand : operands)
        for (const char* edge : kEdges)
            if (operand.starts_with(std::string(edge) + "="))
                return "give the window by its edges X0, X1, Y0, Y1 or by --center and --width, not both (" +
                       Quoted(operand) + ")";
    const auto edges = CentredWindow(draft.center->first, draft.center->second, *draft.width, picture.size);
    if (const auto* reason = std::get_if<std::string>(&edges))
        return *reason;
    for (size_t i = 0; i < 4; ++i) {
        const std::string& text = std::get<0>(edges)[i];
        SetFieldText(picture.fields, kEdges[i], text);
        // An edge that --to moves keeps its end value. With "--to X0=-1" the last frame takes only
        // X1, Y0 and Y1 from the centred window.
        if (std::ranges::find(draft.film.to, kEdges[i], &std::pair<std::string, std::string>::first) == draft.film.to.end())
            SetFieldText(draft.film.last, kEdges[i], text);
    }
    return std::nullopt;
}

// Checks in the order split, mode, values, then what join requires, so a mistyped option is
// reported before a missing file.
CommandRequest ParseJoin(const std::vector<std::string>& arguments)
{
    const auto split = SplitOptions(arguments);
    if (const auto* reason = std::get_if<std::string>(&split))
        return *reason;
    const SplitArguments& given = std::get<SplitArguments>(split);
    // Only a possible reason matters here, as the mode is known to be join.
    if (const auto mode = ChosenMode(given, kJoin); const auto* reason = std::get_if<std::string>(&mode))
        return *reason;
    CommandDraft draft;
    if (auto reason = ReadOptions(draft, given))
        return *reason;
    if (draft.join.output.empty())
        return "no output file given: join -o FILE.png PART...";
    if (given.operands.empty())
        return "no parts given to join: join -o FILE.png PART...";
    draft.join.parts = given.operands;
    return draft.join;
}

// Refuses operands first, then follows the same steps as ParseJoin.
CommandRequest ParseServe(const std::vector<std::string>& arguments)
{
    const auto split = SplitOptions(arguments);
    if (const auto* reason = std::get_if<std::string>(&split))
        return *reason;
    const SplitArguments& given = std::get<SplitArguments>(split);
    if (!given.operands.empty())
        return "serve takes options alone, not " + Quoted(given.operands.front());
    if (const auto mode = ChosenMode(given, kServe); const auto* reason = std::get_if<std::string>(&mode))
        return *reason;
    CommandDraft draft;
    if (auto reason = ReadOptions(draft, given))
        return *reason;
    // The worker count is read into the picture's request whatever the command, so it has to be
    // copied over for serve.
    draft.serve.workers = draft.picture.workers;
    return draft.serve;
}

// A picture, a part, a film or (command kTiles) a pyramid of tiles; the arguments start with the view.
CommandRequest ParseDrawing(const std::vector<std::string>& arguments, unsigned command)
{
    // Reached only for tiles, whose word has been removed by then; ParseCommandLine itself refuses
    // an empty command line. That is why the message speaks of the pyramid.
    if (arguments.empty())
        return "no view given: kvirlamo-render tiles VIEW [FIELD=TEXT ...] [OPTION ...] -o DIR draws the pyramid "
               "of the VIEW " + ViewChoices();
    const auto view = ViewNamed(arguments[0]);
    if (!view)
        return "unknown view " + Quoted(arguments[0]) + ": choose " + ViewChoices() +
               (command == kTiles ? "" : ", or join, serve or tiles");
    CommandDraft draft;
    draft.tiles = command == kTiles;
    Picture& picture = draft.picture.picture;
    picture.view = *view;
    // The view's stored fields and size come first, and the operands and options then overwrite
    // what was given. Anything not given keeps its stored value.
    picture.fields = StoredFields(*view);
    picture.size = StoredPictureSize(*view);

    const auto split = SplitOptions(arguments);
    if (const auto* reason = std::get_if<std::string>(&split))
        return *reason;
    const SplitArguments& given = std::get<SplitArguments>(split);
    const auto chosen = ChosenMode(given, command);
    if (const auto* reason = std::get_if<std::string>(&chosen))
        return *reason;
    const unsigned mode = std::get<unsigned>(chosen);
    if (auto reason = SetFields(*view, picture.fields, given.operands))
        return *reason;
    // The last frame starts as a copy of the first, taken after the FIELD=TEXT arguments and
    // before the options. Taken earlier, a field given on the command line but not moved by --to
    // would drift back to its stored text during the film.
    draft.film.last = picture.fields;
    if (auto reason = ReadOptions(draft, given))
        return *reason;
    if (auto reason = SetCentredWindow(draft, given.operands))
        return *reason;

    // Both ends are checked: the picture's own fields and the texts given with --to. With
    // --window-fallbacks the check is left out, and such texts are passed on as they stand.
    if (!draft.windowFallbacks) {
        if (auto reason = NoNumber(*view, FieldTexts(picture.fields)))
            return *reason;
        if (auto reason = NoNumber(*view, draft.film.to))
            return *reason;
    }
    if (mode == kFilm && draft.film.to.empty())
        return "--frames " + std::to_string(draft.film.frames) +
               " without --to would draw the same frame again and again: give the last frame's fields, as --to " +
               FieldTexts(picture.fields).front().first + "=TEXT";
    // Listing a film's frames writes no picture, so it needs no output.
    const bool listing = mode == kFilm && draft.film.listFrames;
    if (draft.tiles) {
        if (draft.picture.output.empty())
            return "no folder given: add -o DIR, the folder that the pyramid goes into";
        const PictureRequest& picture = draft.picture;
        // Filled by position, so the order has to match TilesRequest.
        return TilesRequest{picture.picture, picture.output,  picture.workers,
                            picture.part,    picture.keepExisting, picture.reportTime};
    }
    if (draft.picture.output.empty() && !listing)
        return "no output file given: add -o FILE.png (or -o - for standard output)";
    if (draft.picture.keepExisting && draft.picture.output == "-")
        return "--keep-existing keeps part or frame files, and -o - writes none";
    if (mode == kFilm) {
        // The film takes over the whole picture request, output and workers included, so this must
        // follow every step that changes draft.picture.
        draft.film.first = draft.picture;
        return draft.film;
    }
    return draft.picture;
}

} // namespace

// The request for help or version comes before all checks. After that the first argument alone
// decides who parses the rest, so a command word or view must come before any option.
CommandRequest ParseCommandLine(const std::vector<std::string>& arguments)
{
    if (const auto info = InfoAskedFor(arguments))
        return *info;
    if (arguments.empty())
        return "no view given: kvirlamo-render VIEW [FIELD=TEXT ...] [OPTION ...] -o FILE.png draws the VIEW " +
               ViewChoices() + "; kvirlamo-render --help tells more";
    if (arguments[0] == "join")
        return ParseJoin(arguments);
    if (arguments[0] == "serve")
        return ParseServe(arguments);
    // The word is dropped here so that the view becomes argument 0, as ParseDrawing expects. Join
    // and serve keep theirs, because SplitOptions skips argument 0.
    if (arguments[0] == "tiles")
        return ParseDrawing(std::vector(arguments.begin() + 1, arguments.end()), kTiles);
    return ParseDrawing(arguments, kDrawing);
}
