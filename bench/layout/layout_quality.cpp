// layout-quality EDGES POSITIONS: prints the quality measures of one drawing of an edge-list
// graph (stress, also within the largest component, edge-length variation, crossing rate,
// neighbourhood preservation), on the samples the benchmark takes for a graph of its size.
#include "graphs.h"
#include "quality.h"

#include <iostream>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: layout-quality EDGES POSITIONS\n";
        return 2;
    }
    try {
        const layoutbench::EdgeList graph = layoutbench::readEdgeList(argv[1]);
        const auto positions = layoutbench::readPositions(argv[2], graph.nodeCount);
        const layoutbench::DrawingQuality q = layoutbench::measureDrawing(
            graph, positions, layoutbench::benchmarkSamples(graph.nodeCount));
        std::cout << "stress " << q.stress << "\nstress_largest_component " << q.mainStress
                  << "\nedge_length_cv " << q.edgeLengthCv << "\ncrossing_rate " << q.crossingRate
                  << "\nneighbourhood " << q.neighbourhood << '\n';
    } catch (const std::exception& e) {
        std::cerr << "layout-quality: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
