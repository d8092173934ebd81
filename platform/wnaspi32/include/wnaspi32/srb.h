/* ASPI for Win32 request blocks (SRBs), as the published interface lays
   them out: packed, little-endian, one byte per field unless noted. Shared by
   pakt's tape back end and the WNASPI32.DLL stand-in of the tests. */
#ifndef WNASPI32_SRB_H
#define WNASPI32_SRB_H

#define ASPI_SC_HA_INQUIRY     0x00
#define ASPI_SC_GET_DEV_TYPE   0x01
#define ASPI_SC_EXEC_SCSI_CMD  0x02

/* Request status (SRB_Status), and bits 8-15 of GetASPI32SupportInfo. */
#define ASPI_SS_PENDING      0x00
#define ASPI_SS_COMP         0x01
#define ASPI_SS_ABORTED      0x02
#define ASPI_SS_ABORT_FAIL   0x03
#define ASPI_SS_ERR          0x04
#define ASPI_SS_INVALID_CMD  0x80
#define ASPI_SS_INVALID_HA   0x81
#define ASPI_SS_NO_DEVICE    0x82
#define ASPI_SS_INVALID_SRB  0xE0
#define ASPI_SS_FAILED_INIT  0xE4
#define ASPI_SS_ASPI_IS_BUSY 0xE5
#define ASPI_SS_BUFFER_TOO_BIG 0xE6
#define ASPI_SS_NO_ADAPTERS  0xE8

/* SRB_Flags */
#define ASPI_SRB_POSTING  0x01
#define ASPI_SRB_DIR_IN   0x08
#define ASPI_SRB_DIR_OUT  0x10

/* Target status */
#define ASPI_STATUS_CHKCOND  0x02
#define ASPI_STATUS_BUSY     0x08
#define ASPI_STATUS_RESCONF  0x18

#define ASPI_SENSE_LEN 14

#pragma pack(push, 1)
typedef struct {
  unsigned char SRB_Cmd;      /* ASPI_SC_GET_DEV_TYPE */
  unsigned char SRB_Status;
  unsigned char SRB_HaId;
  unsigned char SRB_Flags;
  unsigned long SRB_Hdr_Rsvd;
  unsigned char SRB_Target;
  unsigned char SRB_Lun;
  unsigned char SRB_DeviceType;
  unsigned char SRB_Rsvd1;
} aspi_srb_getdevtype;

typedef struct {
  unsigned char SRB_Cmd;      /* ASPI_SC_EXEC_SCSI_CMD */
  unsigned char SRB_Status;
  unsigned char SRB_HaId;
  unsigned char SRB_Flags;
  unsigned long SRB_Hdr_Rsvd;
  unsigned char SRB_Target;
  unsigned char SRB_Lun;
  unsigned short SRB_Rsvd1;
  unsigned long SRB_BufLen;
  unsigned char *SRB_BufPointer;
  unsigned char SRB_SenseLen;
  unsigned char SRB_CDBLen;
  unsigned char SRB_HaStat;
  unsigned char SRB_TargStat;
  void *SRB_PostProc;         /* void __cdecl (*)(void *srb) */
  unsigned char SRB_Rsvd2[20];
  unsigned char CDBByte[16];
  unsigned char SenseArea[ASPI_SENSE_LEN + 2];
} aspi_srb_exec;
#pragma pack(pop)

/* The two entries of WNASPI32.DLL. */
typedef unsigned long (*aspi_support_fn)(void);
typedef unsigned long (*aspi_send_fn)(void *srb);
#endif
