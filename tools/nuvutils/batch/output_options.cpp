/*
 * Binds the output options to the fields of an OutputChoice, which the parser fills in, so the
 * object must live until parsing is done. The exclusions leave at most one of -o, -O and
 * --beside-input; that one of them is given is checked later, by PlanBatch.
 */
#include "batch/output_options.h"

namespace tool {

void AddOutputChoiceOptions(CLI::App *command, OutputChoice *where, const OutputWords &words) {
    // The extension comes without its dot, which is added here: "ybr" gives NAME.ybr.
    const std::string named = "NAME." + words.extension;
    CLI::Option *output = command->add_option("-o,--output", where->output,
                                              words.file + " file, for one input; -o - writes standard output");
    CLI::Option *outputDir =
        command
            ->add_option("-O,--output-dir", where->outputDir,
                         "Folder for " + named +
                             " of each input NAME.*, the tree below each folder given mirrored in it")
            ->excludes(output);
    command
        ->add_flag("--beside-input", where->besideInput,
                   "Write each " + words.item + " beside its input, as " + named + " in its folder")
        ->excludes(output)
        ->excludes(outputDir);
    command
        ->add_option("--relative-to", where->relativeTo,
                     "With -O: keep each input's folder below BASE, so that -O DIR mirrors the tree under BASE")
        ->needs(outputDir);
    // Since -o spells out the whole file name, there is no name left for this flag to shape.
    command
        ->add_flag("--keep-extension", where->keepExtension,
                   "Name each " + words.item + " NAME.EXT." + words.extension + ", not " + named)
        ->excludes(output);
}

}  // namespace tool
