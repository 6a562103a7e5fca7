#pragma once

namespace PelvaneTest {

// The syntax lines of pelvane's help, which close every refused command line.
inline const char* const SYNTAX_LINES =
    "[<-cal | -calibration> CAL1[,CAL2[,...]]]\n"
    "[<-allcal | -allcalibrations>]\n"
    "[-type TYPE1[,TYPE2[,...]]]\n"
    "[<-cat | -category> CAT1[,CAT2[,...]]]\n"
    "[<-ds | -dataset> SET1[,SET2[,...]]]\n"
    "[<-clus | -cluster> CLUS1[,CLUS2[,...]]]\n"
    "[<-nadirclus | -nadircluster> CLUS1[,CLUS2[,...]]]\n"
    "[<-limbclus | -limbcluster> CLUS1[,CLUS2[,...]]]\n"
    "[<-occclus | -occcluster> CLUS1[,CLUS2[,...]]]\n"
    "[<-monclus | -moncluster> CLUS1[,CLUS2[,...]]]\n"
    "[<-noclus | -nocluster>]\n"
    "[-state NUM1[,NUM2[,...]]]\n"
    "[-list]\n"
    "[-starttime \"DATE TIME\"] [-stoptime \"DATE TIME\"]\n"
    "[-topleft <LAT,LONG|\"LAT LONG\">] [-bottomright <LAT,LONG|\"LAT LONG\">]\n"
    "[-fracpol]\n"
    "[-pmd]\n"
    "[-darkflag <LIMB|GADS>]\n"
    "[-ascii FILENAMEPREFIX]\n"
    "[-ascii-smr FILENAME]\n"
    "[-mfactordir DIRECTORYNAME]\n"
    "[-mfactorfile FILENAME]\n"
    "[<-batch | -batchfile | -b> FILENAME]\n"
    "[-out OUTPUTDIRECTORY]\n"
    "[-clearlog]\n"
    "[-compat NUM1[,NUM2[,...]]]\n"
    "[-help [TOPIC]]\n"
    "[LEVEL_1B_INPUT_FILENAME]\n";

}  // namespace PelvaneTest
