/*
 * Prints the command-line help from tables: an introduction, then one section per option with its
 * names, its syntax line and its detail lines. printUsage picks the amount of text by mode and
 * walks the sections in table order; printDetails writes a section's lines and expands placeholder
 * entries into lists generated from the category names, the data set entries or a fixed cluster
 * text. The tables are constant and the functions keep no state between calls, so the same
 * arguments give the same text. All output goes to the stream the caller passes in.
 */
#include "tools/Pelvane/Usage.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/Pelvane/DataSetSelection.h"

namespace {
// Printed in full mode only, ahead of the option sections. Each entry is one output line; the
// newline is added when printing, so the strings carry none.
const char* const INTRODUCTION[] = {
    "This program can be used to extract subsets of data or states from",
    "level 1B data sets and/or apply various calibration and correction steps.",
    "It can be called via the command line or in a batch mode where necessary commands",
    "are given in a file. For details, please, see help below. Information about only",
    "particular option can be requested by adding its name to the help command",
    "e.g. -help cal, -help clus, -help state, -help type.",
    "",
    "Examples:",
    " 1. Extract all NADIR states from l1b_file.dat and apply all calibrations:",
    "  pelvane -allcal l1b_file.dat",
    " 2. Extract all NADIR and LIMB states from l1b_file.dat and apply",
    "    all calibrations except radiometric and pmd sun calibrations.",
    "  pelvane -type limb,nadir -cal 0,1,2,3,4,5,6 l1b_file.dat",
    " 3. Extract cluster #5 and #6 from all NADIR states from l1b_file.dat",
    "    and apply all calibrations",
    "  pelvane -cal all -clus 5,6 l1b_file.dat",
    "",
    "Options:",
};

// Measurement categories 1 to 26, as the help names them.
const char* const CATEGORIES[] = {
    "Nadir",
    "Limb",
    "Nadir_pointing",
    "SO&C_Scanning",
    "SO&C_Pointing",
    "MO&C_Pointing_(incl._Troposphere)",
    "Moon_Scanning",
    "Sun_ESM_Diffusor_Calibration_(ND_OUT)",
    "Sub-solar_Calibration",
    "Spectral_Lamp_Calibration",
    "White_Lamp_Calibration_(ND_IN)",
    "Dark_Current_Calibration",
    "Sun-Nadir/Elevation_Mirror_Calibration",
    "Moon-Nadir/Elevation_Mirror_Calibration",
    "ADC_Calibration",
    "Sun_ESM_Diffusor_Calibration_(ND_IN)",
    "Nadir_Eclipse_Pointing",
    "Nadir_Eclipse_Scanning",
    "White_Lamp_Calibration_(ND_OUT)",
    "Dark_Current_Calibration_HM",
    "NDF-Monitoring_(ND_OUT)",
    "NDF-Monitoring_(ND_IN)",
    "Sun_ASM_Diffuser",
    "Nadir_Pointing_Left",
    "Sun_ASM_Diffuser_Atmosphere",
    "Limb_Mesosphere",
};

// Placeholders in the detail lines for lines made from the tables.
const char* const CATEGORY_LINES = "@categories";
// Stands for a list that is produced at print time from DataSetSelection, so the help shows the
// ids and names that class holds instead of a second copy kept by hand.
const char* const DATA_SET_LINES = "@data sets";
// Shared by the five options that take cluster numbers, so their range and default are worded in
// one place, in printDetails. The noclus section takes no numbers and does without it.
const char* const CLUSTER_LINES = "@clusters";

// The -ds help lists the data sets in four groups, each closed by an empty line after these ids.
const char* const DATA_SET_GROUP_ENDS[] = {"19", "x6", "26", "40"};

// One help entry. The keys are the option's names without the leading dash, and each of them finds
// the entry as a help topic; options documented together, such as starttime and stoptime, share
// one entry. The struct holds bare pointers and owns no text, so whatever is put in must live as
// long as the table, as string literals do.
struct Section {
  std::vector<const char*> keys;
  const char* syntax;
  std::vector<const char*> details;
};

// The options in the order of the help.
const std::vector<Section>& sections() {
  // Built on the first call and kept for the rest of the process; later calls return the same
  // table, so the reference stays valid. The order of the entries is the order of the printed
  // help, and a new option needs only an entry here: the printing and the topic search both work
  // from this table. The numbers in the comments between entries are not used by the code.
  static const std::vector<Section> table = {
      // 1 cal, calibration
      {{"cal", "calibration"},
       "[<-cal | -calibration> CAL1[,CAL2[,...]]]",
       {
           "  Calibration types that should be applied. Usually you want all of them.",
           "  Possible calibration types are:",
           "    0 - Memory effect",
           "    1 - Leakage current",
           "    2 - Pixel-to-pixel gain (PPG)",
           "    3 - Etalon",
           "    4 - Straylight",
           "    5 - WaveLength",
           "    6 - Polarisation",
           "    7 - Radiance (Radiometric Calibration)",
           "    8 - PMD Sun Normalisation",
           "    all - All calibrations, but etalon.",
           "  Warning: if you want all calibrations applied, use \"-cal all\" or \"-allcal\".",
           "  Warning: when using \"-cal all\" or \"-allcal\" etalon is not applied since",
           "           this calibration is included into V8 Level 1b products.",
           "  Default: no calibrations are performed; polarisation and radiance, if used,",
           "           need straylight on.",
           "  See also: -pmd, -fracpol, -mfactordir, -mfactorfile commandline options.",
       }},
      // 2 allcal, allcalibrations
      {{"allcal", "allcalibrations"},
       "[<-allcal | -allcalibrations>]",
       {
           "  Apply all available calibrations. Equals to -cal all.",
       }},
      // 3 type
      {{"type"},
       "[-type TYPE1[,TYPE2[,...]]]",
       {
           "  Measurement types that should be processed, separated by commas.",
           "  Valid values are: nadir, limb, occultation, monitoring, none, all.",
           "  Default: If no -type option is specified, only NADIR MDSes will be processed.",
           "           When category, time, geolocation or state filters are used, all",
           "           measurement types will be processed. To override this behavior, you",
           "           need to specify -type explicitly.",
           "  Note:    NONE is used to retrieve (corrupt) states with measType==0.",
       }},
      // 4 cat, category
      {{"cat", "category"},
       "[<-cat | -category> CAT1[,CAT2[,...]]]",
       {
           "  Measurement categories that should be processed, separated by commas:",
           CATEGORY_LINES,
           "  Note:    When this option is used, all measurement types are selected",
           "           for processing. See -type all.",
           "  Default: see -type",
       }},
      // 5 ds, dataset
      {{"ds", "dataset"},
       "[<-ds | -dataset> SET1[,SET2[,...]]]",
       {
           "  This option allows users to control, which datasets should appear in level 1c",
           "  file after processing is finished. Indexes from 1 to 40 refer to level 1b",
           "  DSDs, indexes from x0 to x6 are pure level 1c DSDs and will be added during",
           "  level 1b to 1c processing.",
           DATA_SET_LINES,
           "    A = x1, x2 and x3",
           "    B = x4, x5 and x6",
           "    C = 27, 28, 29, 30",
           "    D = 31, 32, ..., 40",
           "",
           "  Default: If a user does not use a -ds option, data sets with the following IDs",
           "           will appear in level 1c: 1, 2, 6, 9, 17, 19, x0, x1, x2, x3, x4, x5,",
           "           x6, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39 and 40.",
           "           It is equal to specifying \"-ds 1,2,6,9,17,19,x0,A,B,C,D\"",
           "           in the command line.",
           "  Note:    Datasets will be saved in the order they appear in this help page.",
           "           Specifying a different order using a -ds option will not make",
           "           any difference.",
           "  Note 2:  If you decide to specify datasets, it is your responsibility to make",
           "           sure that values you use make sense. The application does not perform",
           "           any validity checks. -ds option is a dumb filter without any logic.",
           "  Note 3:  A filename for DSDs for version 8 products will be copied",
           "           automatically without specifying a -ds option.",
       }},
      // 6 clus, cluster
      {{"clus", "cluster"},
       "[<-clus | -cluster> CLUS1[,CLUS2[,...]]]",
       {
           "  Cluster numbers that should be processed, separated by commas.",
           CLUSTER_LINES,
       }},
      // 7 nadirclus, nadircluster
      {{"nadirclus", "nadircluster"},
       "[<-nadirclus | -nadircluster> CLUS1[,CLUS2[,...]]]",
       {
           "  NADIR cluster numbers that should be processed, separated by commas.",
           CLUSTER_LINES,
       }},
      // 8 limbclus, limbcluster
      {{"limbclus", "limbcluster"},
       "[<-limbclus | -limbcluster> CLUS1[,CLUS2[,...]]]",
       {
           "  LIMB cluster numbers that should be processed, separated by commas.",
           CLUSTER_LINES,
       }},
      // 9 occclus, occcluster
      {{"occclus", "occcluster"},
       "[<-occclus | -occcluster> CLUS1[,CLUS2[,...]]]",
       {
           "  OCCULTATION cluster numbers that should be processed, separated by commas.",
           CLUSTER_LINES,
       }},
      // 10 monclus, moncluster
      {{"monclus", "moncluster"},
       "[<-monclus | -moncluster> CLUS1[,CLUS2[,...]]]",
       {
           "  MONITORING cluster numbers that should be processed, separated by commas.",
           CLUSTER_LINES,
       }},
      // 11 noclus, nocluster
      {{"noclus", "nocluster"},
       "[<-noclus | -nocluster>]",
       {
           "  Do not process any clusters.",
       }},
      // 12 state
      {{"state"},
       "[-state NUM1[,NUM2[,...]]]",
       {
           "  List of states that should be processed, separated by commas.",
           "  Note:    When this option is used, all measurement types are selected for",
           "           processing. See -type all.",
       }},
      // 13 list
      {{"list"},
       "[-list]",
       {
           "  Display a list of states in the level-1b-file. When this option is combined",
           "  with other command-line options, it will display list of states that will be",
           "  processed as if a user used these options in actual processing.",
       }},
      // 14 starttime, stoptime
      {{"starttime", "stoptime"},
       "[-starttime \"DATE TIME\"] [-stoptime \"DATE TIME\"]",
       {
           "  Start and stop time of the desired measurement interval as a UTC string.",
           "  Time is defined as \"DD-MMM-YYYY HH:MM:SS[.SSSSSS]\".",
           "  Note:    When these options are used, all measurement types are selected",
           "           for processing. See -type all.",
           "  Example: -starttime \"12-JAN-2003 05:23:17.123456\"",
           "           -stoptime \"28-FEB-2003 12:56:34\"",
       }},
      // 15 topleft, bottomright
      {{"topleft", "bottomright"},
       "[-topleft <LAT,LONG|\"LAT LONG\">] [-bottomright <LAT,LONG|\"LAT LONG\">]",
       {
           "  The top left and bottom right latitudes and longitudes of geolocations.",
           "  Both options must be present or omitted simultaneously.",
           "  Note:    Filtration of states is performed using 2 out of 4 coordinates.",
           "           They are top-left and bottom-right. Pelvane does not check if",
           "           top-right or bottom-left satisfy requirements. This means that",
           "           top-left (1,5) and bottom-right (5,1) will match area with",
           "           coordinates top-left (2,4), top-right (6,6), bottom-left (0,0)",
           "           and bottom-right (4,2) even if is obvious that this area does not",
           "           completely fit into the filtering rectangle.",
       }},
      // 16 fracpol
      {{"fracpol"},
       "[-fracpol]",
       {
           "  Produce the Fractional Polarisation MDS.",
           "  Note:    If you use this option together with -ds, make sure that you do not",
           "           filter appropriate FRAC_POL MDSes out.",
           "  Default: no Fractional Polarisation MDS is produced.",
       }},
      // 17 pmd
      {{"pmd"},
       "[-pmd]",
       {
           "  Produce the PMD MDS.",
           "  Note:    If you use this option together with -ds, make sure that you do not",
           "           filter appropriate PMD MDSes out.",
           "  Default: no PMD MDS is produced.",
       }},
      // 18 darkflag
      {{"darkflag"},
       "[-darkflag <LIMB|GADS>]",
       {
           "  Override \"LIMB dark correction\" behavior in Level 1b file in INSTRUMENT_PARAMS",
           "  GADS and force program to perform correction according a user selection, which",
           "  can be either LIMB or GADS.",
           "  Example: -darkflag GADS",
           "  Default: dark correction is performed according to do_use_limb_dark parameter",
           "           in INSTRUMENT_PARAMS GADS.",
       }},
      // 19 ascii, asciifile
      {{"ascii", "asciifile"},
       "[-ascii FILENAMEPREFIX]",
       {
           "  This option allows to specify a prefix for Level 1c ASCII files.",
           "  Note:    Since there is no speci" "fication for ASCII output, format may change",
           "           in the future. No responsibility is accepted or warranty provided.",
           "  Note 2:  An ASCII file also contains correct per-cluster geolocation.",
           "  Note 3:  A file will be created only for states, that have MDSes attached.",
           "  Example: pelvane -cal all -ascii pelvane_ascii_ ./l1bfile.dat",
           "  Output:  pelvane_ascii_003.dat",
           "           pelvane_ascii_007.dat",
           "           ...",
           "  Default: no ascii output is produced.",
       }},
      // 20 ascii-smr
      {{"ascii-smr"},
       "[-ascii-smr FILENAME]",
       {
           "  Write SMR D0 vector into an ASCII file. Dumping of SMR vector is performed",
           "  after it is read into the program and m-factor calibration (if you",
           "  required it) is performed, but before any other modifications.",
           "  Default: no dumping of SMR D0 vector is performed.",
       }},
      // 21 mfactordir
      {{"mfactordir"},
       "[-mfactordir DIRECTORYNAME]",
       {
           "  A name of a directory where appropriate m-factors are located.",
           "  The directory is examined and the most appropriate m-factor file is chosen.",
           "  If this option is specified and no suitable file found, the program will",
           "  terminate with an appropriate error message.",
           "  Note:    M-factor correction for NADIR and LIMB is performed on a pixel grid",
           "           during radiometric calibration. Make sure to to turn it on with -cal",
           "           option, if you want not only SMR spectrum to be corrected.",
           "  Default: -mfactorfile takes precedence; if the option is omitted no m-factor",
           "           correction is performed.",
           "  See also: -mfactorfile commandline option.",
       }},
      // 22 mfactorfile
      {{"mfactorfile"},
       "[-mfactorfile FILENAME]",
       {
           "  Full path to a file containing m-factor corrections to be applied.",
           "  When this option is used, m-factor file is not checked for sensing start",
           "  and stop validity interval to allow you to use any file you want.",
           "  Note:    M-factor correction for NADIR and LIMB is performed on a pixel grid",
           "           during radiometric calibration. Make sure to to turn it on with -cal",
           "           option, if you want not only SMR spectrum to be corrected.",
           "  Default: the option takes precedence over -mfactordir; if the option ",
           "           is omitted, -mfactordir is examined; otherwise, no m-factor",
           "           correction is performed.",
           "  See also: -mafactordir commandline option.",
       }},
      // 23 b, batch, batchfile
      {{"b", "batch", "batchfile"},
       "[<-batch | -batchfile | -b> FILENAME]",
       {
           "  A name of a file containing a list of commands executed sequentially.",
           "  One call of pelvane per line.",
           "  Example: >>> # This is a comment",
           "           >>> ",
           "           >>> # This was an empty line, or line with spaces and/or tabs",
           "           >>> ",
           "           >>> -cal all -type nadir,limb ./archive/l1bfile",
           "           >>> -cal 0,1,2,3,4,5,6 -type limb ./archive/l1bfile",
       }},
      // 24 out
      {{"out"},
       "[-out OUTPUTDIRECTORY]",
       {
           "  A directory where the output files should be placed in.",
           "  Default: current working directory.",
       }},
      // 25 clearlog
      {{"clearlog"},
       "[-clearlog]",
       {
           "  Clear Pelvane log file before each run by deleting it. ",
           "  Note:    You should use this option with caution inside a batch file",
           "           (see -batch option), because each line there counts as a separate",
           "           run of Pelvane.",
           "  Default: Pelvane log file is being appended.",
       }},
      // 26 compat
      {{"compat"},
       "[-compat NUM1[,NUM2[,...]]]",
       {
           "  Turn various compatibility flags on.",
           "    2 - Allow etalon correction.",
           "        v8 L1b products have this type of calibration already inculcated in.",
           "    3 - Allow program to run further even if no suitable m-factor was found.",
           "    4 - Allow m-factor correction during radiometric calibration.",
           "        v8 L1b products have this type of calibration already inculcated in.",
           "    5 - Allow m-factor and m-factor D0 SMR corrections.",
           "        v8 L1b products have this type of calibration already inculcated in.",
           "    6 - Do not perform MPH software version check and allow processing any",
           "        version of a L1b file.",
           "  Note:    Options 4 and 5 should be applied individually. Option 5 implies 4.",
           "           That is if you want to perform m-factor correction and D0 SMR",
           "           adjustment, it is sufficient to use option 5 along with radiometric",
           "           calibration. In case when option 5 is used without radiometric",
           "           calibration only D0 SMR correction will be carried out.",
       }},
      // 27 help
      {{"help"},
       "[-help [TOPIC]]",
       {
           "  Display program usage help either complete or only on TOPIC, if the latter specified.",
           "  Example: -help darkflag",
       }},
      // 28 l1b, l1bfile, l1bfilename
      {{"l1b", "l1bfile", "l1bfilename"},
       "[LEVEL_1B_INPUT_FILENAME]",
       {
           "  An input level-1b-file. It is required in almost all run-cases",
           "  and it should appear at the very end of the command line.",
       }},
  };
  return table;
}

// The number shown is the position in CATEGORIES counted from 1, so inserting or reordering names
// renumbers the help. It has to stay in step with ToolConfig, where entry n - 1 of vecCategory
// stands for category n: "Limb", the second name, is printed as 2.
void printCategoryLines(std::ostream& out) {
  char line[64];
  int number = 1;
  for (const char* name : CATEGORIES) {
    // The number is left-aligned in two columns so that the dashes line up: 1 gives "1 " and 26
    // gives "26" before the dash. The prefix is nine characters, well inside the buffer.
    std::snprintf(line, sizeof line, "    %-2d - ", number++);
    // The name is streamed separately instead of going through the buffer, so its length is not
    // limited by the 64 bytes.
    out << line << name << " \n";
  }
}

// Reads the entries of a freshly constructed DataSetSelection, not the selection of a run, so a
// -ds option on the command line has no influence on this list. The lines come out in the order of
// getEntries, which the group handling below depends on.
void printDataSetLines(std::ostream& out) {
  const DataSetSelection selection;
  char line[64];
  // Index of the group end that is looked for next. It only moves forward, once for each end
  // found.
  std::size_t group = 0;
  for (const DataSetSelection::Entry& entry : selection.getEntries()) {
    // The names carry their descriptor padding to 28; the help shows 24 columns of it.
    std::snprintf(line, sizeof line, "    %-2s - %-24.24s", entry.id.c_str(), entry.dsdName.c_str());
    // With an id of up to two characters the line has 4 + 2 + 3 + 24 = 33 characters. The name is
    // padded or cut to 24, and snprintf cuts anything that would not fit in the buffer.
    out << line << '\n';
    // Compares each id with the one group end that is due, so the ends must be listed in the order
    // in which the entries appear. After "19" an empty line follows and "x6" becomes the next end;
    // should a listed id not occur, the ends after it would not be reached either. The bounds test
    // has to come first: once "40" has been found, group is 4 and the array has no such element.
    if (group < sizeof DATA_SET_GROUP_ENDS / sizeof DATA_SET_GROUP_ENDS[0] && entry.id == DATA_SET_GROUP_ENDS[group]) {
      out << '\n';
      ++group;
    }
  }
}

// Writes the body of one section, replacing each placeholder by its generated lines at the place
// where it stands. In the data set section, for example, the list comes between the explanation of
// the indexes and the lines for the groups A to D.
void printDetails(const Section& section, std::ostream& out) {
  for (const char* line : section.details) {
    // Compares addresses, not text. A section must therefore name the constant itself; a literal
    // with the same characters is a different pointer as far as the language promises, and would
    // be printed as an ordinary line. Likewise, an ordinary help line is not mistaken for a
    // placeholder because of its wording.
    if (line == CATEGORY_LINES) {
      printCategoryLines(out);
    } else if (line == DATA_SET_LINES) {
      printDataSetLines(out);
    } else if (line == CLUSTER_LINES) {
      // One placeholder becomes two lines of output. The limit of 64 is plain text here and does
      // not follow ToolConfig::CLUSTER_COUNT, so a change of that constant has to be repeated in
      // this string. The lower bound of 1 agrees with isClusterSelected, which rejects id 0.
      out << "  Valid values are from 1 to 64.\n"
          << "  Default: all clusters are selected.\n";
    } else {
      out << line << '\n';
    }
  }
  // The empty line separates one option from the next and is written even after a section with a
  // single detail line. The syntax-only listing does not come through here, which keeps it
  // compact.
  out << '\n';
}

// A topic matches on the whole name, with case significant: "cal" and "calibration" both find the
// first section, while "Cal", "calib" or "-cal" find nothing. The topic must not be null, because
// strcmp reads it at once; printUsage tests that before calling.
bool hasKey(const Section& section, const char* topic) {
  for (const char* key : section.keys) {
    if (std::strcmp(key, topic) == 0) return true;
  }
  return false;
}
}  // namespace

// Works in three ways: USAGE_FULL prints the introduction and every section with its details,
// USAGE_TOPIC prints the sections that answer to the topic, and any other mode value prints the
// syntax lines alone. The topic is looked at only in topic mode, so the other modes may pass null.
// Lines end in a plain newline and the stream is not flushed here, which leaves that to the
// caller.
void printUsage(int mode, const char* topic, std::ostream& out) {
  if (mode == USAGE_FULL) {
    for (const char* line : INTRODUCTION) out << line << '\n';
  } else if (mode == USAGE_TOPIC) {
    // Written before any section has been compared with the topic, so a null or unknown topic
    // produces this heading and nothing else. The function returns nothing, so the caller is not
    // told whether the topic was found.
    out << "Option:\n";
  }
  for (const Section& section : sections()) {
    if (mode == USAGE_TOPIC) {
      // The null test must stay in front of hasKey. The search does not stop at a match, so a name
      // entered in two sections would print both. Options that share a section are shown together:
      // the topic "bottomright" prints the syntax and details it has in common with "topleft".
      if (topic != nullptr && hasKey(section, topic)) {
        out << section.syntax << '\n';
        printDetails(section, out);
      }
      // Reached for matching and other sections alike. Without it topic mode would run on into the
      // line below and print the syntax of every option, that of the matching one twice.
      continue;
    }
    out << section.syntax << '\n';
    // Full mode adds the details under each syntax line; for the short listing the syntax lines
    // follow each other directly.
    if (mode == USAGE_FULL) printDetails(section, out);
  }
}
