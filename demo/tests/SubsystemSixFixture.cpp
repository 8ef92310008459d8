// Linked for subsystem version 6.0 (Windows Vista's), which Windows XP's
// loader refuses although the exe imports nothing new: the exe that the
// shipped exe's check must reject.
int main() {
    return 0;
}
