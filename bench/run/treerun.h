#pragma once

// A long run of the program in a process of its own, against the imitation
// site in this one: the memory of its whole process tree (the program, the
// browser engine's zygote, renderers, GPU and utility processes) by process
// kind after 100, 1,000 and 10,000 detail pages (each the median of the ten
// samples of the 100 pages up to it) and at its peak, and the CPU time the
// tree spends per detail page. The site lives here so that its data
// is not counted with the program's.
struct TreeRunOptions
{
    bool window = true;  // the window on an X display of its own; else "lodorin collect"
    int detailPages = 10000; // at least this many detail pages are read
    int pauseMs = 20;    // shortened for the benchmark; the program keeps one second
};

void measureTreeRun(const TreeRunOptions &options);
