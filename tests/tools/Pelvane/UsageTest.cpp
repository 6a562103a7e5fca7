/*
 * Holds the expected help text as one constant and checks printUsage against it in its full,
 * syntax and topic modes. usage collects what printUsage writes to a string stream, while
 * helpLines cuts the expected section out of FULL_HELP, so a topic is usually compared with the
 * same text as the full help. Two tests go beyond that stream: one captures standard output, the
 * other starts the program itself and checks its exit status as well. The order of sections in
 * FULL_HELP matters, because a section is taken to end where the next one's first line begins.
 */
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/PelvaneBinary.h"
#include "support/PelvaneTexts.h"
#include "support/RemoveTempDir.h"
#include "support/StreamCapture.h"
#include "support/TestFiles.h"
#include "tools/Pelvane/Usage.h"

namespace {

// The full help, line by line as the program's help texts give it; trailing blanks are part of it.
const std::string FULL_HELP = R"HELP(This program can be used to extract subsets of data or states from
level 1B data sets and/or apply various calibration and correction steps.
It can be called via the command line or in a batch mode where necessary commands
are given in a file. For details, please, see help below. Information about only
particular option can be requested by adding its name to the help command
e.g. -help cal, -help clus, -help state, -help type.

Examples:
 1. Extract all NADIR states from l1b_file.dat and apply all calibrations:
  pelvane -allcal l1b_file.dat
 2. Extract all NADIR and LIMB states from l1b_file.dat and apply
    all calibrations except radiometric and pmd sun calibrations.
  pelvane -type limb,nadir -cal 0,1,2,3,4,5,6 l1b_file.dat
 3. Extract cluster #5 and #6 from all NADIR states from l1b_file.dat
    and apply all calibrations
  pelvane -cal all -clus 5,6 l1b_file.dat

Options:
[<-cal | -calibration> CAL1[,CAL2[,...]]]
  Calibration types that should be applied. Usually you want all of them.
  Possible calibration types are:
    0 - Memory effect
    1 - Leakage current
    2 - Pixel-to-pixel gain (PPG)
    3 - Etalon
    4 - Straylight
    5 - WaveLength
    6 - Polarisation
    7 - Radiance (Radiometric Calibration)
    8 - PMD Sun Normalisation
    all - All calibrations, but etalon.
  Warning: if you want all calibrations applied, use "-cal all" or "-allcal".
  Warning: when using "-cal all" or "-allcal" etalon is not applied since
           this calibration is included into V8 Level 1b products.
  Default: no calibrations are performed; polarisation and radiance, if used,
           need straylight on.
  See also: -pmd, -fracpol, -mfactordir, -mfactorfile commandline options.

[<-allcal | -allcalibrations>]
  Apply all available calibrations. Equals to -cal all.

[-type TYPE1[,TYPE2[,...]]]
  Measurement types that should be processed, separated by commas.
  Valid values are: nadir, limb, occultation, monitoring, none, all.
  Default: If no -type option is specified, only NADIR MDSes will be processed.
           When category, time, geolocation or state filters are used, all
           measurement types will be processed. To override this behavior, you
           need to specify -type explicitly.
  Note:    NONE is used to retrieve (corrupt) states with measType==0.

[<-cat | -category> CAT1[,CAT2[,...]]]
  Measurement categories that should be processed, separated by commas:
    1  - Nadir 
    2  - Limb 
    3  - Nadir_pointing 
    4  - SO&C_Scanning 
    5  - SO&C_Pointing 
    6  - MO&C_Pointing_(incl._Troposphere) 
    7  - Moon_Scanning 
    8  - Sun_ESM_Diffusor_Calibration_(ND_OUT) 
    9  - Sub-solar_Calibration 
    10 - Spectral_Lamp_Calibration 
    11 - White_Lamp_Calibration_(ND_IN) 
    12 - Dark_Current_Calibration 
    13 - Sun-Nadir/Elevation_Mirror_Calibration 
    14 - Moon-Nadir/Elevation_Mirror_Calibration 
    15 - ADC_Calibration 
    16 - Sun_ESM_Diffusor_Calibration_(ND_IN) 
    17 - Nadir_Eclipse_Pointing 
    18 - Nadir_Eclipse_Scanning 
    19 - White_Lamp_Calibration_(ND_OUT) 
    20 - Dark_Current_Calibration_HM 
    21 - NDF-Monitoring_(ND_OUT) 
    22 - NDF-Monitoring_(ND_IN) 
    23 - Sun_ASM_Diffuser 
    24 - Nadir_Pointing_Left 
    25 - Sun_ASM_Diffuser_Atmosphere 
    26 - Limb_Mesosphere 
  Note:    When this option is used, all measurement types are selected
           for processing. See -type all.
  Default: see -type

[<-ds | -dataset> SET1[,SET2[,...]]]
  This option allows users to control, which datasets should appear in level 1c
  file after processing is finished. Indexes from 1 to 40 refer to level 1b
  DSDs, indexes from x0 to x6 are pure level 1c DSDs and will be added during
  level 1b to 1c processing.
    1  - SUMMARY_QUALITY         
    2  - GEOLOCATION             
    3  - INSTRUMENT_PARAMS       
    4  - LEAKAGE_CONSTANT        
    5  - LEAKAGE_VARIABLE        
    6  - PPG_ETALON              
    7  - SPECTRAL_BASE           
    8  - SPECTRAL_CALIBRATION    
    9  - SUN_REFERENCE           
    10 - POL_SENS_NADIR          
    11 - POL_SENS_LIMB           
    12 - POL_SENS_OCC            
    13 - RAD_SENS_NADIR          
    14 - RAD_SENS_LIMB           
    15 - RAD_SENS_OCC            
    16 - ERRORS_ON_KEY_DATA      
    17 - SLIT_FUNCTION           
    18 - SMALL_AP_SLIT_FUNCTION  
    19 - STATES                  

    x0 - CAL_OPTIONS             
    x1 - NADIR_PMD               
    x2 - LIMB_PMD                
    x3 - OCCULTATION_PMD         
    x4 - NADIR_FRAC_POL          
    x5 - LIMB_FRAC_POL           
    x6 - OCCULTATION_FRAC_POL    

    20 - PMD_PACKETS             
    21 - AUXILIARY_PACKETS       
    22 - NEW_LEAKAGE             
    23 - DARK_AVERAGE            
    24 - NEW_PPG_ETALON          
    25 - NEW_SPECTRAL_CALIBRATION
    26 - NEW_SUN_REFERENCE       

    27 - NADIR                   
    28 - LIMB                    
    29 - OCCULTATION             
    30 - MONITORING              
    31 - LEVEL_0_PRODUCT         
    32 - LEAKAGE_FILE            
    33 - PPG_ETALON_FILE         
    34 - SPECTRAL_FILE           
    35 - SUN_REF_FILE            
    36 - KEY_DATA_FILE           
    37 - M_FACTOR_FILE           
    38 - INIT_FILE               
    39 - ORBIT_FILE              
    40 - ATTITUDE_FILE           

    A = x1, x2 and x3
    B = x4, x5 and x6
    C = 27, 28, 29, 30
    D = 31, 32, ..., 40

  Default: If a user does not use a -ds option, data sets with the following IDs
           will appear in level 1c: 1, 2, 6, 9, 17, 19, x0, x1, x2, x3, x4, x5,
           x6, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39 and 40.
           It is equal to specifying "-ds 1,2,6,9,17,19,x0,A,B,C,D"
           in the command line.
  Note:    Datasets will be saved in the order they appear in this help page.
           Specifying a different order using a -ds option will not make
           any difference.
  Note 2:  If you decide to specify datasets, it is your responsibility to make
           sure that values you use make sense. The application does not perform
           any validity checks. -ds option is a dumb filter without any logic.
  Note 3:  A filename for DSDs for version 8 products will be copied
           automatically without specifying a -ds option.

[<-clus | -cluster> CLUS1[,CLUS2[,...]]]
  Cluster numbers that should be processed, separated by commas.
  Valid values are from 1 to 64.
  Default: all clusters are selected.

[<-nadirclus | -nadircluster> CLUS1[,CLUS2[,...]]]
  NADIR cluster numbers that should be processed, separated by commas.
  Valid values are from 1 to 64.
  Default: all clusters are selected.

[<-limbclus | -limbcluster> CLUS1[,CLUS2[,...]]]
  LIMB cluster numbers that should be processed, separated by commas.
  Valid values are from 1 to 64.
  Default: all clusters are selected.

[<-occclus | -occcluster> CLUS1[,CLUS2[,...]]]
  OCCULTATION cluster numbers that should be processed, separated by commas.
  Valid values are from 1 to 64.
  Default: all clusters are selected.

[<-monclus | -moncluster> CLUS1[,CLUS2[,...]]]
  MONITORING cluster numbers that should be processed, separated by commas.
  Valid values are from 1 to 64.
  Default: all clusters are selected.

[<-noclus | -nocluster>]
  Do not process any clusters.

[-state NUM1[,NUM2[,...]]]
  List of states that should be processed, separated by commas.
  Note:    When this option is used, all measurement types are selected for
           processing. See -type all.

[-list]
  Display a list of states in the level-1b-file. When this option is combined
  with other command-line options, it will display list of states that will be
  processed as if a user used these options in actual processing.

[-starttime "DATE TIME"] [-stoptime "DATE TIME"]
  Start and stop time of the desired measurement interval as a UTC string.
  Time is defined as "DD-MMM-YYYY HH:MM:SS[.SSSSSS]".
  Note:    When these options are used, all measurement types are selected
           for processing. See -type all.
  Example: -starttime "12-JAN-2003 05:23:17.123456"
           -stoptime "28-FEB-2003 12:56:34"

[-topleft <LAT,LONG|"LAT LONG">] [-bottomright <LAT,LONG|"LAT LONG">]
  The top left and bottom right latitudes and longitudes of geolocations.
  Both options must be present or omitted simultaneously.
  Note:    Filtration of states is performed using 2 out of 4 coordinates.
           They are top-left and bottom-right. Pelvane does not check if
           top-right or bottom-left satisfy requirements. This means that
           top-left (1,5) and bottom-right (5,1) will match area with
           coordinates top-left (2,4), top-right (6,6), bottom-left (0,0)
           and bottom-right (4,2) even if is obvious that this area does not
           completely fit into the filtering rectangle.

[-fracpol]
  Produce the Fractional Polarisation MDS.
  Note:    If you use this option together with -ds, make sure that you do not
           filter appropriate FRAC_POL MDSes out.
  Default: no Fractional Polarisation MDS is produced.

[-pmd]
  Produce the PMD MDS.
  Note:    If you use this option together with -ds, make sure that you do not
           filter appropriate PMD MDSes out.
  Default: no PMD MDS is produced.

[-darkflag <LIMB|GADS>]
  Override "LIMB dark correction" behavior in Level 1b file in INSTRUMENT_PARAMS
  GADS and force program to perform correction according a user selection, which
  can be either LIMB or GADS.
  Example: -darkflag GADS
  Default: dark correction is performed according to do_use_limb_dark parameter
           in INSTRUMENT_PARAMS GADS.

[-ascii FILENAMEPREFIX]
  This option allows to specify a prefix for Level 1c ASCII files.
  Note:    Since there is no speci)HELP" R"HELP(fication for ASCII output, format may change
           in the future. No responsibility is accepted or warranty provided.
  Note 2:  An ASCII file also contains correct per-cluster geolocation.
  Note 3:  A file will be created only for states, that have MDSes attached.
  Example: pelvane -cal all -ascii pelvane_ascii_ ./l1bfile.dat
  Output:  pelvane_ascii_003.dat
           pelvane_ascii_007.dat
           ...
  Default: no ascii output is produced.

[-ascii-smr FILENAME]
  Write SMR D0 vector into an ASCII file. Dumping of SMR vector is performed
  after it is read into the program and m-factor calibration (if you
  required it) is performed, but before any other modifications.
  Default: no dumping of SMR D0 vector is performed.

[-mfactordir DIRECTORYNAME]
  A name of a directory where appropriate m-factors are located.
  The directory is examined and the most appropriate m-factor file is chosen.
  If this option is specified and no suitable file found, the program will
  terminate with an appropriate error message.
  Note:    M-factor correction for NADIR and LIMB is performed on a pixel grid
           during radiometric calibration. Make sure to to turn it on with -cal
           option, if you want not only SMR spectrum to be corrected.
  Default: -mfactorfile takes precedence; if the option is omitted no m-factor
           correction is performed.
  See also: -mfactorfile commandline option.

[-mfactorfile FILENAME]
  Full path to a file containing m-factor corrections to be applied.
  When this option is used, m-factor file is not checked for sensing start
  and stop validity interval to allow you to use any file you want.
  Note:    M-factor correction for NADIR and LIMB is performed on a pixel grid
           during radiometric calibration. Make sure to to turn it on with -cal
           option, if you want not only SMR spectrum to be corrected.
  Default: the option takes precedence over -mfactordir; if the option 
           is omitted, -mfactordir is examined; otherwise, no m-factor
           correction is performed.
  See also: -mafactordir commandline option.

[<-batch | -batchfile | -b> FILENAME]
  A name of a file containing a list of commands executed sequentially.
  One call of pelvane per line.
  Example: >>> # This is a comment
           >>> 
           >>> # This was an empty line, or line with spaces and/or tabs
           >>> 
           >>> -cal all -type nadir,limb ./archive/l1bfile
           >>> -cal 0,1,2,3,4,5,6 -type limb ./archive/l1bfile

[-out OUTPUTDIRECTORY]
  A directory where the output files should be placed in.
  Default: current working directory.

[-clearlog]
  Clear Pelvane log file before each run by deleting it. 
  Note:    You should use this option with caution inside a batch file
           (see -batch option), because each line there counts as a separate
           run of Pelvane.
  Default: Pelvane log file is being appended.

[-compat NUM1[,NUM2[,...]]]
  Turn various compatibility flags on.
    2 - Allow etalon correction.
        v8 L1b products have this type of calibration already inculcated in.
    3 - Allow program to run further even if no suitable m-factor was found.
    4 - Allow m-factor correction during radiometric calibration.
        v8 L1b products have this type of calibration already inculcated in.
    5 - Allow m-factor and m-factor D0 SMR corrections.
        v8 L1b products have this type of calibration already inculcated in.
    6 - Do not perform MPH software version check and allow processing any
        version of a L1b file.
  Note:    Options 4 and 5 should be applied individually. Option 5 implies 4.
           That is if you want to perform m-factor correction and D0 SMR
           adjustment, it is sufficient to use option 5 along with radiometric
           calibration. In case when option 5 is used without radiometric
           calibration only D0 SMR correction will be carried out.

[-help [TOPIC]]
  Display program usage help either complete or only on TOPIC, if the latter specified.
  Example: -help darkflag

[LEVEL_1B_INPUT_FILENAME]
  An input level-1b-file. It is required in almost all run-cases
  and it should appear at the very end of the command line.

)HELP";

// The lines of the full help from the line that begins with first up to the line that begins with next,
// or to the end without next.
std::string helpLines(const std::string& first, const std::string& next = std::string()) {
  // The leading newline ties the match to the start of a line, and + 1 steps over it again. The
  // first match wins, so the prefix has to be long enough: "[-ascii" stops at the -ascii section,
  // and only "[-ascii-smr" reaches the one after it. When nothing matches, find returns npos and +
  // 1 wraps it to 0, so the result starts at the top of the help.
  const std::size_t begin = FULL_HELP.find("\n" + first) + 1;
  // The search for next starts at begin, so earlier lines are passed over. end is the first
  // character of the line that begins with next, which keeps the blank line closing a section:
  // "[<-noclus" up to "[-state" gives the syntax line, one line of description and an empty line.
  // If next is not found, end becomes 0; with begin above 0, end - begin then wraps to a huge
  // count, which substr cuts at the end of the text.
  const std::size_t end = next.empty() ? FULL_HELP.size() : FULL_HELP.find("\n" + next, begin) + 1;
  return FULL_HELP.substr(begin, end - begin);
}

// Runs one printUsage call against a stream of its own, so its callers need no capture of
// std::cout. topic may be null: the full and syntax tests pass it that way, and the topic test
// does so once as a case of its own.
std::string usage(int mode, const char* topic) {
  std::ostringstream out;
  printUsage(mode, topic, out);
  return out.str();
}

// The texts are compared to the last byte, so the blanks at the line ends of the category and data
// set lists count too. An editor that strips trailing spaces from this source makes this test
// fail, and with it the cat and ds topics, whose expected text is cut from the same constant.
TEST(Usage, FullHelp) {
  EXPECT_EQ(FULL_HELP, usage(USAGE_FULL, nullptr));
  // The topic is not looked at in this mode.
  EXPECT_EQ(FULL_HELP, usage(USAGE_FULL, "cat"));
}

TEST(Usage, WritesToStandardOutputWithoutAStream) {
  // Has to exist before the first printUsage call; text printed earlier would go past the capture.
  const PelvaneTest::StreamCapture out(std::cout);
  // Both calls land in one capture, so the expected text is the syntax lines directly followed by
  // the topic, in call order.
  printUsage(USAGE_SYNTAX, nullptr);
  printUsage(USAGE_TOPIC, "noclus");
  // The section is spelled out here instead of being cut by helpLines, so this expectation does
  // not depend on that helper or on FULL_HELP.
  EXPECT_EQ(
      std::string(PelvaneTest::SYNTAX_LINES) + "Option:\n[<-noclus | -nocluster>]\n  Do not process any clusters.\n\n",
      out.str());
}

TEST(Usage, SyntaxLinesAreTwentyEightLines) {
  const std::string text = usage(USAGE_SYNTAX, nullptr);
  // SYNTAX_LINES is shared with the capture test above. The count below is a second check: it
  // still notices an added or lost line when the printed text and the shared constant are changed
  // together.
  EXPECT_EQ(PelvaneTest::SYNTAX_LINES, text);
  int lines = 0;
  // The comparison adds 1 for a newline and 0 for other characters, so a last line without its
  // newline would not be counted.
  for (char c : text) lines += c == '\n';
  EXPECT_EQ(28, lines);
}

TEST(Usage, TopicPrintsOneSection) {
  struct Case {
    const char* topic;
    std::string expected;
  };
  // The first rows cover short and long names of one section, and options that share a section:
  // stoptime prints the text that begins with -starttime, bottomright the one that begins with
  // -topleft. The last rows match no key; "ca" shows that the beginning of a key is not enough.
  // For these the header line is still printed with nothing after it, so an unknown topic appears
  // as a bare "Option:" and not as an error message.
  const Case cases[] = {
      {"cat", "Option:\n" + helpLines("[<-cat", "[<-ds")},
      {"category", "Option:\n" + helpLines("[<-cat", "[<-ds")},
      {"ds", "Option:\n" + helpLines("[<-ds", "[<-clus")},
      {"nadircluster", "Option:\n" + helpLines("[<-nadirclus", "[<-limbclus")},
      {"stoptime", "Option:\n" + helpLines("[-starttime", "[-topleft")},
      {"bottomright", "Option:\n" + helpLines("[-topleft", "[-fracpol")},
      {"ascii-smr", "Option:\n" + helpLines("[-ascii-smr", "[-mfactordir")},
      {"b", "Option:\n" + helpLines("[<-batch", "[-out")},
      {"l1bfilename",
       "Option:\n"
       "[LEVEL_1B_INPUT_FILENAME]\n"
       "  An input level-1b-file. It is required in almost all run-cases\n"
       "  and it should appear at the very end of the command line.\n"
       "\n"},
      // Keys are option names without dashes and compared with their case.
      {"-cat", "Option:\n"},
      {"Cat", "Option:\n"},
      {"ca", "Option:\n"},
      {"", "Option:\n"},
  };
  for (const Case& c : cases) {
    // All rows share one EXPECT_EQ, so the key is added to the failure message to tell which row
    // failed.
    SCOPED_TRACE(c.topic);
    EXPECT_EQ(c.expected, usage(USAGE_TOPIC, c.topic));
  }
  // A null topic is accepted and gives the same bare header as an unknown or empty key.
  EXPECT_EQ("Option:\n", usage(USAGE_TOPIC, nullptr));
}

// Every topic key of every section, in section order, with the section's syntax line.
TEST(Usage, EveryKeyPrintsItsSection) {
  struct Section {
    // Topic names without dashes. They are not limited to what the syntax line shows: asciifile
    // and the three l1b names do not appear in theirs.
    std::vector<const char*> keys;
    // Must be the complete line as the help prints it. It locates its own section through
    // helpLines and also marks the end of the section in the row before.
    const char* syntax;
  };
  // The rows have to stay in the order of the help, because each section ends where the syntax
  // line of the next row begins: -pmd runs from "[-pmd]" up to "[-darkflag <LIMB|GADS>]". A new
  // option needs a row at its place and a higher count below. Without the row, its text would be
  // taken as part of the section before it, and the keys of that section would fail.
  const Section sections[] = {
      {{"cal", "calibration"}, "[<-cal | -calibration> CAL1[,CAL2[,...]]]"},
      {{"allcal", "allcalibrations"}, "[<-allcal | -allcalibrations>]"},
      {{"type"}, "[-type TYPE1[,TYPE2[,...]]]"},
      {{"cat", "category"}, "[<-cat | -category> CAT1[,CAT2[,...]]]"},
      {{"ds", "dataset"}, "[<-ds | -dataset> SET1[,SET2[,...]]]"},
      {{"clus", "cluster"}, "[<-clus | -cluster> CLUS1[,CLUS2[,...]]]"},
      {{"nadirclus", "nadircluster"}, "[<-nadirclus | -nadircluster> CLUS1[,CLUS2[,...]]]"},
      {{"limbclus", "limbcluster"}, "[<-limbclus | -limbcluster> CLUS1[,CLUS2[,...]]]"},
      {{"occclus", "occcluster"}, "[<-occclus | -occcluster> CLUS1[,CLUS2[,...]]]"},
      {{"monclus", "moncluster"}, "[<-monclus | -moncluster> CLUS1[,CLUS2[,...]]]"},
      {{"noclus", "nocluster"}, "[<-noclus | -nocluster>]"},
      {{"state"}, "[-state NUM1[,NUM2[,...]]]"},
      {{"list"}, "[-list]"},
      {{"starttime", "stoptime"}, "[-starttime \"DATE TIME\"] [-stoptime \"DATE TIME\"]"},
      {{"topleft", "bottomright"}, "[-topleft <LAT,LONG|\"LAT LONG\">] [-bottomright <LAT,LONG|\"LAT LONG\">]"},
      {{"fracpol"}, "[-fracpol]"},
      {{"pmd"}, "[-pmd]"},
      {{"darkflag"}, "[-darkflag <LIMB|GADS>]"},
      {{"ascii", "asciifile"}, "[-ascii FILENAMEPREFIX]"},
      {{"ascii-smr"}, "[-ascii-smr FILENAME]"},
      {{"mfactordir"}, "[-mfactordir DIRECTORYNAME]"},
      {{"mfactorfile"}, "[-mfactorfile FILENAME]"},
      {{"b", "batch", "batchfile"}, "[<-batch | -batchfile | -b> FILENAME]"},
      {{"out"}, "[-out OUTPUTDIRECTORY]"},
      {{"clearlog"}, "[-clearlog]"},
      {{"compat"}, "[-compat NUM1[,NUM2[,...]]]"},
      {{"help"}, "[-help [TOPIC]]"},
      {{"l1b", "l1bfile", "l1bfilename"}, "[LEVEL_1B_INPUT_FILENAME]"},
  };
  const std::size_t count = sizeof sections / sizeof sections[0];
  // Ends the test before the loop when rows are added or removed without changing this number. The
  // 28 rows carry 45 keys, so a complete run compares 45 outputs.
  ASSERT_EQ(28u, count);
  for (std::size_t i = 0; i < count; ++i) {
    // A section runs from its syntax line to the next one; the last to the end of the help.
    const std::string section = helpLines(sections[i].syntax, i + 1 < count ? sections[i + 1].syntax : "");
    // Guards the expected text itself. A syntax line that is not in the help makes helpLines start
    // at the top of FULL_HELP, and one that is only the beginning of a longer line fails on the
    // added newline. Either way the test stops before it compares keys with a wrong section. find
    // gives 0 only for a match at the very start.
    ASSERT_EQ(0u, section.find(std::string(sections[i].syntax) + "\n"));
    for (const char* key : sections[i].keys) {
      SCOPED_TRACE(key);
      // The keys of a row are held to the same section, so b, batch and batchfile must give
      // identical output.
      EXPECT_EQ("Option:\n" + section, usage(USAGE_TOPIC, key));
    }
  }
}

// Starts the built program instead of calling printUsage, which covers the way from the command
// line to the help text.
TEST(Usage, ProgramPrintsHelpAndEndsWithStatusOne) {
  // Declared first so that it is destroyed last, after the program runs that are given the
  // temporary directory.
  const PelvaneTest::RemoveTempDir removeTempDir;
  struct Case {
    std::vector<std::string> arguments;
    std::string expected;
  };
  // The rows use the spellings -help, --help and -h. The last one puts -bogus after the topic: the
  // section is still printed alone, with no word about the unknown option. helpLines gets no next
  // there, since the l1b section is the last one and runs to the end of the help.
  const Case cases[] = {
      {{"-help"}, FULL_HELP},
      {{"--help", "cat"}, "Option:\n" + helpLines("[<-cat", "[<-ds")},
      {{"-h", "l1b", "-bogus"}, "Option:\n" + helpLines("[LEVEL_1B")},
  };
  for (const Case& c : cases) {
    // The first argument is enough to tell the rows apart, as each row spells the help option
    // differently.
    SCOPED_TRACE(c.arguments[0]);
    const PelvaneTest::ProgramRun run = PelvaneTest::runPelvane(c.arguments, PelvaneTest::tempDir());
    // A request for help ends with status 1 and not 0, although the text was printed as asked;
    // callers that test the status see a nonzero value.
    EXPECT_EQ(1, run.status);
    // The exact comparison also rules out extra lines, such as a banner, in the collected output.
    EXPECT_EQ(c.expected, run.output);
  }
}

}  // namespace
