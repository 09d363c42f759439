/* What every program linked against libc pays before it does anything. */
int
main(void)
{
	return 0;
}
