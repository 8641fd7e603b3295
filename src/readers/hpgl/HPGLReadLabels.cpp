// Label and user-character commands. Their drawing belongs to the stroke font; what lives here
// is what the parser itself needs: the label terminator, and consuming the label text, so that
// the characters of a label are never read as plot instructions.
#include "readers/hpgl/HPGLRead.h"

void HPGLRead::CmdDT()
{
    const BYTE t = GetByte(true);
    if (AtStop())
        return;
    if (t == ';') {
        m_cTerminator = 3;
        return;
    }
    m_cTerminator = t;
    m_bTerminatorPrinted = ReadInt() == 0;
}

void HPGLRead::CmdLB()
{
    while (!AtStop() && GetByte(true) != m_cTerminator) {
    }
}

// SI, SR, DI, DR, LO, SL, ES, DV, CP, SD, AD, SS, SA, CS, TD, SM, LM and UC: their numbers stay in
// the stream and the main loop passes over them.
void HPGLRead::CmdLabelState() {}

void HPGLRead::DrawSymbol(double, double) {}
